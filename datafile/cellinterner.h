#ifndef CELLINTERNER_H
#define CELLINTERNER_H

#include <QString>
#include <QStringView>
#include <QVector>

// Hands out one shared string per distinct cell text, so that columns of
// repeated codes, names and values cost one string per value.
class CellInterner
{
public:
    CellInterner();

    // The interner all loaded files share: a value repeated across the files
    // of a study is held once. Used from the thread that loads files only.
    static CellInterner &Shared();

    // The shared string equal to `text`; the empty text gives a null string.
    // The reference is valid until the next call: callers copy it.
    const QString &Intern(QStringView text);

private:
    void Grow();

    QVector<QString> table; // open addressing; a null string marks a free slot
    QVector<uint> hashes;
    int used = 0;
};

#endif
