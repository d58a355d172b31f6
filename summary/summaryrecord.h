#ifndef SUMMARYRECORD_H
#define SUMMARYRECORD_H

#include <QString>

// How a column of a data file feeds the summaries.
enum ColumnKind {
    NotSummarised = -1,
    BlockName = 0,
    TrialName = 1,
    TrialVariable = 2,
    OtherAfterRT = 3,
};

// Trial variables and code values are listed per column title.
inline bool KindHasTitle(int kind)
{
    return kind == TrialVariable || kind == OtherAfterRT;
}

// The statistics of one group (a block, a trial, one value of one column),
// indexed by ResponseType.
struct SummaryRecord
{
    QString name;
    // Rows counted in, whatever their code: a group stays while it has rows,
    // even when none of them has a response type.
    int rows = 0;
    double counts[4] = {0, 0, 0, 0};
    double rtSums[4] = {0, 0, 0, 0};
    double percentages[4] = {0, 0, 0, 0};
    double rtMeans[4] = {0, 0, 0, 0};

    SummaryRecord() = default;
    explicit SummaryRecord(const QString &recordName) : name(recordName) {}

    void Add(const QString &code, int rt);
    // Counts one row of the given ResponseType (-1: the row has none).
    void Count(int type, int rt);
    // Counts "SC" as "C", changing the caller's code.
    void AddSelfCorrectAsCorrect(QString &code, int rt);
    void AddRecord(const SummaryRecord &other);
    void SubtractRecord(const SummaryRecord &other);
    void Finish();
    int TotalCount() const;
    QString OverallMeanText() const;
    // dataType 0: count, 1: percentage, 2: average reaction time.
    QString Text(int type, int dataType) const;
};

// What a set of hidden rows contributed to the summaries of one group.
struct RemovedTotals : SummaryRecord
{
    int kind = NotSummarised;
    QString title; // the column title for trial variables and code values
};

#endif
