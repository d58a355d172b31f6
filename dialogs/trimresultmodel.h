#ifndef TRIMRESULTMODEL_H
#define TRIMRESULTMODEL_H

#include "analysis/trimming.h"

#include <QAbstractTableModel>

// The results table of the trimming dialog: per participant its cells, then
// one row for the participant over all its conditions.
class TrimResultModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { ParticipantColumn, ConditionColumn, TrialsColumn, TrimmedColumn,
                  PercentColumn, MeanColumn, ColumnCount };

    explicit TrimResultModel(QObject *parent = nullptr);

    void SetResult(const TrimResult &result);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    // A row of the table: a cell, or (cell -1) a participant's total.
    struct Line
    {
        int participant;
        int cell;
    };

    TrimResult result;
    QVector<Line> lines;
};

#endif
