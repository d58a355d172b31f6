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

void ProxyModel::setSourceModel(QAbstractItemModel *model)
{
    if (model == sourceModel())
        return;
    for (const QMetaObject::Connection &connection : sourceConnections)
        disconnect(connection);
    sourceConnections.clear();
    auto *rows = qobject_cast<MainModel *>(model);
    const auto follow = [this, rows](auto signal, void (ProxyModel::*slot)()) {
        sourceConnections.append(connect(rows, signal, this, slot));
    };
    // Connected before the base class: the old order is read while its
    // mapping still holds it, and the wanted order is ready when the base
    // class sorts the rows anew after the reset.
    if (rows) {
        follow(&QAbstractItemModel::modelAboutToBeReset, &ProxyModel::RememberOrder);
        follow(&QAbstractItemModel::modelReset, &ProxyModel::PrepareRanks);
        for (auto signal : {&QAbstractItemModel::rowsAboutToBeInserted,
                            &QAbstractItemModel::rowsAboutToBeRemoved,
                            &QAbstractItemModel::columnsAboutToBeInserted,
                            &QAbstractItemModel::columnsAboutToBeRemoved})
            follow(signal, &ProxyModel::DropKeys);
        follow(&QAbstractItemModel::modelAboutToBeReset, &ProxyModel::DropKeys);
        follow(&QAbstractItemModel::layoutAboutToBeChanged, &ProxyModel::DropKeys);
    }
    QSortFilterProxyModel::setSourceModel(model);
    DropKeys();
    if (!rows)
        return;
    // The keys a change made for its comparisons go with it.
    follow(&QAbstractItemModel::modelReset, &ProxyModel::RestoreOrder);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
                        &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        follow(signal, &ProxyModel::DropKeys);
    follow(&QAbstractItemModel::modelReset, &ProxyModel::DropKeys);
    follow(&QAbstractItemModel::layoutChanged, &ProxyModel::DropKeys);
}

void ProxyModel::RememberOrder()
{
    orderBeforeReset.clear();
    const auto *model = qobject_cast<const MainModel *>(sourceModel());
    if (!model || model->RowsKeptByReset().isEmpty() || sortColumn() < 0)
        return;
    const int rows = rowCount();
    orderBeforeReset.reserve(rows);
    for (int row = 0; row < rows; ++row)
        orderBeforeReset.append(mapToSource(index(row, 0)).row());
}

void ProxyModel::PrepareRanks()
{
    const auto *model = qobject_cast<const MainModel *>(sourceModel());
    if (orderBeforeReset.isEmpty() || !model)
        return;
    // Old shown row -> shown row after the removal (-1: hidden).
    const QVector<int> &kept = model->RowsKeptByReset();
    QVector<int> after(orderBeforeReset.size(), -1);
    for (int row = 0; row < kept.size(); ++row) {
        if (kept[row] < after.size())
            after[kept[row]] = row;
    }
    ranks = QVector<int>(kept.size(), 0);
    int position = 0;
    for (int old : orderBeforeReset) {
        if (old >= 0 && old < after.size() && after[old] >= 0)
            ranks[after[old]] = position++;
    }
    orderBeforeReset.clear();
}

void ProxyModel::RestoreOrder()
{
    if (ranks.isEmpty())
        return;
    // Builds the mapping, sorted by the ranks, unless a view already asked.
    rowCount();
    ranks.clear();
}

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
    QSortFilterProxyModel::sort(column, order);
    DropKeys();
}

const ProxyModel::SortKeys *ProxyModel::KeysFor(int column) const
{
    // Asked twice per comparison: the keys already made are found first.
    if (keys.model && keys.column == column && keys.model == sourceModel())
        return &keys;
    const MainModel *model = TextSource();
    if (!model || column < 0 || column >= model->columnCount())
        return nullptr;
    const QVector<QString> &cells = model->ShownColumns()[column].cells;
    // While rows are being taken out the store still holds them.
    if (cells.size() != model->rowCount())
        return nullptr;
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
    return &keys;
}

void ProxyModel::DropKeys()
{
    keys = SortKeys();
}

bool ProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (!ranks.isEmpty()) {
        // A descending sort asks with the operands swapped.
        const bool ascending = sortOrder() == Qt::AscendingOrder;
        return ascending ? ranks[left.row()] < ranks[right.row()]
                         : ranks[left.row()] > ranks[right.row()];
    }
    const SortKeys *prepared = left.column() == right.column() ? KeysFor(left.column()) : nullptr;
    if (prepared) {
        const SortKeys &keys = *prepared;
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
