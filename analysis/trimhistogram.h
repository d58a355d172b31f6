#ifndef TRIMHISTOGRAM_H
#define TRIMHISTOGRAM_H

#include <QString>
#include <QVector>

struct TrimResult;

// The distribution of the reaction times of one participant (or of all),
// one panel per condition that has trials there, on one axis: bins of a round width, each
// counting kept and trimmed trials apart, and the cut-offs that hold for
// the whole panel.
struct TrimHistogram
{
    struct Panel
    {
        QString condition;
        QVector<int> kept;
        QVector<int> trimmed;
        QVector<double> cutoffs; // ascending, distinct
    };

    static constexpr int AllParticipants = -1;

    double first = 0;    // lower edge of bin 0
    double binWidth = 1; // a bin holds first + i * width <= rt < first + (i + 1) * width
    int binCount = 0;
    QVector<Panel> panels;

    static TrimHistogram Of(const TrimResult &result, int participant);
    // The tallest bar, kept and trimmed together.
    int MaxCount() const;
    int BinOf(double rt) const;
};

#endif
