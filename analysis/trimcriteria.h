#ifndef TRIMCRITERIA_H
#define TRIMCRITERIA_H

#include <QByteArray>
#include <QVector>

// The published moving criteria (Van Selst & Jolicoeur, 1994, Table 4): the
// number of standard deviations that marks an outlier in a sample of a given
// size, for the non-recursive and the modified-recursive procedure. The table
// covers sizes 4 to 100; larger samples take the criteria of 100, smaller
// ones have none.
class TrimCriteria
{
public:
    struct Row
    {
        int sampleSize = 0;
        double modifiedRecursive = 0;
        double nonRecursive = 0;
    };

    static constexpr int SmallestSize = 4;
    static constexpr int LargestSize = 100;

    // The table compiled into the program.
    static const TrimCriteria &Published();
    // The text of the compiled-in table, as it was copied.
    static QByteArray PublishedText();

    // Reads the tab-separated table (a title line "sampleSize",
    // "modifiedRecursive", "nonRecursive", then one line per size from 4 to
    // 100 in order); false, with `error` set, when it is not such a table.
    static bool Parse(const QByteArray &text, TrimCriteria &criteria, QString *error);

    // 0 for a sample smaller than SmallestSize.
    double NonRecursive(int sampleSize) const;
    double ModifiedRecursive(int sampleSize) const;
    const QVector<Row> &Rows() const { return rows; }

private:
    const Row *RowFor(int sampleSize) const;

    QVector<Row> rows;
};

#endif
