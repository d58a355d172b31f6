#ifndef CELLINTERNER_H
#define CELLINTERNER_H

#include <QString>
#include <QStringView>
#include <QVector>

// Hands out one shared string per distinct cell text of a column, so that a
// column of repeated codes, names and values costs one string per value.
class CellInterner
{
public:
    CellInterner();

    // The shared string equal to `text`; the empty text gives a null string.
    QString Intern(QStringView text);

private:
    void Grow();

    QVector<QString> table; // open addressing; a null string marks a free slot
    QVector<uint> hashes;
    int used = 0;
};

#endif
