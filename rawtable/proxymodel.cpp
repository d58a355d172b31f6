#include "rawtable/proxymodel.h"

#include "rawtable/mainmodel.h"

namespace {

// The first four UTF-16 units, the first in the highest bits; a shorter text
// is padded with 0, so unequal prefixes order as the texts do.
quint64 Prefix(const QString &text)
{
    quint64 prefix = 0;
    for (int i = 0; i < 4; ++i)
        prefix = (prefix << 16) | (i < text.size() ? text[i].unicode() : 0);
    return prefix;
}

} // namespace

ProxyModel::ProxyModel(QObject *parent) : QSortFilterProxyModel(parent) {}

ProxyModel::~ProxyModel() = default;

// The row store whose cells are exactly the display texts the default
// comparison would read, or null when the general path must be taken.
const MainModel *ProxyModel::TextSource() const
{
    if (sortRole() != Qt::DisplayRole || sortCaseSensitivity() != Qt::CaseSensitive
        || isSortLocaleAware())
        return nullptr;
    return dynamic_cast<const MainModel *>(sourceModel());
}

void ProxyModel::sort(int column, Qt::SortOrder order)
{
    const MainModel *model = TextSource();
    if (model && column >= 0 && column < model->columnCount()) {
        const QVector<QString> &cells = model->ShownColumns()[column].cells;
        keys.model = model;
        keys.column = column;
        keys.numbers.resize(cells.size());
        keys.isNumber.resize(cells.size());
        keys.prefixes.resize(cells.size());
        keys.lengths.resize(cells.size());
        for (int row = 0; row < cells.size(); ++row) {
            bool ok = false;
            keys.numbers[row] = cells[row].toDouble(&ok);
            keys.isNumber[row] = ok;
            keys.prefixes[row] = Prefix(cells[row]);
            keys.lengths[row] = cells[row].size();
        }
    }
    QSortFilterProxyModel::sort(column, order);
    keys = SortKeys();
}

bool ProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (keys.model && keys.model == sourceModel() && left.column() == keys.column
        && right.column() == keys.column) {
        const int l = left.row();
        const int r = right.row();
        if (keys.isNumber[l] && keys.isNumber[r])
            return keys.numbers[l] < keys.numbers[r];
        if (keys.prefixes[l] != keys.prefixes[r])
            return keys.prefixes[l] < keys.prefixes[r];
        // Short texts with equal prefixes differ at most in their length.
        if (keys.lengths[l] <= 4 && keys.lengths[r] <= 4)
            return keys.lengths[l] < keys.lengths[r];
        const QVector<QString> &cells = keys.model->ShownColumns()[keys.column].cells;
        return cells[l] < cells[r];
    }

    const QVariant leftValue = left.data(sortRole());
    const QVariant rightValue = right.data(sortRole());
    if (leftValue.userType() == QMetaType::QString && rightValue.userType() == QMetaType::QString) {
        bool leftIsNumber = false;
        bool rightIsNumber = false;
        const double leftNumber = leftValue.toString().toDouble(&leftIsNumber);
        const double rightNumber = rightValue.toString().toDouble(&rightIsNumber);
        if (leftIsNumber && rightIsNumber)
            return leftNumber < rightNumber;
    }
    return QSortFilterProxyModel::lessThan(left, right);
}
