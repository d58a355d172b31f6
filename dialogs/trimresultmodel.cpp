#include "dialogs/trimresultmodel.h"

#include "analysis/trimtable.h"
#include "summary/formatnumber.h"

#include <QFont>

TrimResultModel::TrimResultModel(QObject *parent) : QAbstractTableModel(parent) {}

void TrimResultModel::SetResult(const TrimResult &newResult)
{
    beginResetModel();
    result = newResult;
    lines.clear();
    int cell = 0;
    for (int p = 0; p < result.participants.size(); ++p) {
        for (; cell < result.cells.size() && result.cells[cell].participant == p; ++cell)
            lines.append({p, cell});
        lines.append({p, -1});
    }
    endResetModel();
}

int TrimResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : lines.size();
}

int TrimResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TrimResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= lines.size())
        return QVariant();
    const Line &line = lines[index.row()];
    if (role == Qt::FontRole && line.cell < 0) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role == Qt::TextAlignmentRole && index.column() >= TrialsColumn)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QVariant();

    int trials = 0;
    int trimmed = 0;
    double mean = 0;
    QString condition;
    if (line.cell >= 0) {
        const TrimResult::Cell &cell = result.cells[line.cell];
        trials = cell.trials;
        trimmed = cell.trimmed;
        mean = cell.keptMean;
        condition = result.conditions[cell.condition];
    } else {
        const TrimResult::Participant &total = result.participantTotals[line.participant];
        trials = total.trials;
        trimmed = total.trimmed;
        mean = total.keptMean;
        condition = tr("All conditions");
    }
    switch (index.column()) {
    case ParticipantColumn: return result.participants[line.participant];
    case ConditionColumn: return condition;
    case TrialsColumn: return trials;
    case TrimmedColumn: return trimmed;
    case PercentColumn: return trials > 0 ? FormatNumber(100.0 * trimmed / trials, 1) : QString();
    case MeanColumn: return TrimMeanText(mean);
    default: return QVariant();
    }
}

QVariant TrimResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case ParticipantColumn: return tr("Participant");
    case ConditionColumn: return tr("Condition");
    case TrialsColumn: return tr("n");
    case TrimmedColumn: return tr("Trimmed");
    case PercentColumn: return tr("% Trimmed");
    case MeanColumn: return tr("Mean RT (kept)");
    default: return QVariant();
    }
}
