#include "rawtable/proxymodel.h"

#include "rawtable/mainmodel.h"

namespace {

// Numbers compare as numbers, everything else as the toolkit compares it.
bool NumericLess(const QString &left, const QString &right, bool *bothNumbers)
{
    bool leftIsNumber = false;
    bool rightIsNumber = false;
    const double leftValue = left.toDouble(&leftIsNumber);
    if (leftIsNumber) {
        const double rightValue = right.toDouble(&rightIsNumber);
        if (rightIsNumber) {
            *bothNumbers = true;
            return leftValue < rightValue;
        }
    }
    *bothNumbers = false;
    return false;
}

} // namespace

ProxyModel::ProxyModel(QObject *parent) : QSortFilterProxyModel(parent) {}

ProxyModel::~ProxyModel() = default;

bool ProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    bool bothNumbers = false;
    // The raw table's cells are read straight from the row store: a sort of
    // a million rows asks this question some twenty million times.
    if (const auto *model = dynamic_cast<const MainModel *>(sourceModel());
        model && sortRole() == Qt::DisplayRole && sortCaseSensitivity() == Qt::CaseSensitive
        && !isSortLocaleAware() && left.column() == right.column()) {
        const QVector<QString> &cells = model->ShownColumns()[left.column()].cells;
        const QString &leftText = cells[left.row()];
        const QString &rightText = cells[right.row()];
        const bool less = NumericLess(leftText, rightText, &bothNumbers);
        if (bothNumbers)
            return less;
        return leftText < rightText;
    }

    const QVariant leftValue = left.data(sortRole());
    const QVariant rightValue = right.data(sortRole());
    if (leftValue.userType() == QMetaType::QString && rightValue.userType() == QMetaType::QString) {
        const bool less = NumericLess(leftValue.toString(), rightValue.toString(), &bothNumbers);
        if (bothNumbers)
            return less;
    }
    return QSortFilterProxyModel::lessThan(left, right);
}
