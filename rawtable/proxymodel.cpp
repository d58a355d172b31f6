#include "rawtable/proxymodel.h"

#include "rawtable/mainmodel.h"
#include "rawtable/textmemo.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QPair>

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
    // Emptied with its memory: clear() keeps the capacity, a row per row.
    orderBeforeReset = QVector<int>();
}

void ProxyModel::RestoreOrder()
{
    if (ranks.isEmpty())
        return;
    // Builds the mapping, sorted by the ranks, unless a view already asked.
    rowCount();
    ranks = QVector<int>();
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
    // Rows of equal cells keep their order in the source model: the toolkit's
    // stable sort starts from the order shown, so a sorted table first goes
    // back to the source order.
    if (column >= 0 && sortColumn() >= 0)
        QSortFilterProxyModel::sort(-1);
    QSortFilterProxyModel::sort(column, order);
    DropKeys();
}

const ProxyModel::SortKeys *ProxyModel::KeysFor(int column) const
{
    // Asked twice per comparison: the keys already made are found first
    // (a new source model drops them).
    if (keys.model && keys.column == column)
        return &keys;
    const MainModel *model = TextSource();
    if (!model || column < 0 || column >= model->columnCount())
        return nullptr;
    const CellColumn &texts = model->ShownColumns()[column].cells;
    // While rows are being taken out the store still holds them.
    if (texts.size() != model->rowCount())
        return nullptr;
    keys.model = model;
    keys.column = column;
    QVector<int> valueOfRow;
    const QVector<CellKey> values = DistinctValues(texts, valueOfRow);
    if (!KeysOrderWeakly(values, texts)) {
        keys.cells.resize(texts.size());
        for (int row = 0; row < texts.size(); ++row)
            keys.cells[row] = values[valueOfRow[row]];
        return &keys;
    }
    const QVector<int> placeOfValue = PlacesOfValues(values, texts);
    // The comparisons read the places at random rows: two bytes a row keep
    // more of them in the caches, where they suffice.
    if (values.size() <= std::numeric_limits<quint16>::max() + 1) {
        keys.narrowPlaces.resize(valueOfRow.size());
        for (int row = 0; row < valueOfRow.size(); ++row)
            keys.narrowPlaces[row] = quint16(placeOfValue[valueOfRow[row]]);
        return &keys;
    }
    for (int &value : valueOfRow)
        value = placeOfValue[value];
    keys.places = valueOfRow;
    return &keys;
}

// A value repeated in a column has one id, so the cells that share a text
// are converted once, however many distinct texts the column holds.
QVector<ProxyModel::CellKey> ProxyModel::DistinctValues(const CellColumn &texts,
                                                        QVector<int> &valueOfRow)
{
    QVector<CellKey> values;
    const CellPool &pool = CellPool::Shared();
    // Flat while the pool is not much larger than the column.
    TextMemo<int> valueOfText(pool.Count(), std::max(TextMemo<int>::MaxFlatTexts, 4 * texts.size()));
    valueOfRow.resize(texts.size());
    for (int row = 0; row < texts.size(); ++row) {
        valueOfRow[row] = valueOfText.Get(texts.id(row), [&]() {
            const QString &text = texts[row];
            CellKey key;
            bool ok = false;
            key.number = text.toDouble(&ok);
            key.isNumber = ok;
            key.prefix = Prefix(text);
            key.length = quint32(text.size());
            key.row = row;
            values.append(key);
            return values.size() - 1;
        });
    }
    return values;
}

bool ProxyModel::TextLessThan(const CellKey &left, const CellKey &right,
                              const CellColumn &texts)
{
    if (left.prefix != right.prefix)
        return left.prefix < right.prefix;
    // Short texts with equal prefixes differ at most in their length.
    if (left.length <= 4 && right.length <= 4)
        return left.length < right.length;
    return texts[left.row] < texts[right.row];
}

bool ProxyModel::KeyLessThan(const CellKey &left, const CellKey &right,
                             const CellColumn &texts)
{
    if (left.isNumber && right.isNumber)
        return left.number < right.number;
    return TextLessThan(left, right, texts);
}

// Numbers compare as numbers and the rest as text, so a column that mixes
// them can hold cells that order in a circle ("10" < "5a" < "9" < "10"),
// and a not-a-number equals everything. The order is consistent when it has
// neither: when every text comes before the texts of all numbers or after
// them, texts and numbers form three groups that follow each other.
bool ProxyModel::KeysOrderWeakly(const QVector<CellKey> &keys, const CellColumn &texts)
{
    const CellKey *lowest = nullptr;
    const CellKey *highest = nullptr;
    for (const CellKey &key : keys) {
        if (!key.isNumber)
            continue;
        if (std::isnan(key.number))
            return false;
        if (!lowest || TextLessThan(key, *lowest, texts))
            lowest = &key;
        if (!highest || TextLessThan(*highest, key, texts))
            highest = &key;
    }
    if (!lowest)
        return true;
    for (const CellKey &key : keys) {
        if (!key.isNumber && !TextLessThan(key, *lowest, texts)
            && !TextLessThan(*highest, key, texts))
            return false;
    }
    return true;
}

// The place of each value among the distinct values, lowest first: for a
// consistent order, the values compare as their places do.
QVector<int> ProxyModel::PlacesOfValues(const QVector<CellKey> &values,
                                        const CellColumn &texts)
{
    const bool numbersOnly = std::all_of(values.cbegin(), values.cend(),
                                         [](const CellKey &key) { return key.isNumber; });
    if (numbersOnly)
        return PlacesOfNumbers(values);
    struct Entry
    {
        CellKey key;
        int value;
    };
    QVector<Entry> sorted;
    sorted.reserve(values.size());
    for (int value = 0; value < values.size(); ++value)
        sorted.append({values[value], value});
    const auto less = [&texts](const Entry &left, const Entry &right) {
        return KeyLessThan(left.key, right.key, texts);
    };
    std::sort(sorted.begin(), sorted.end(), less);
    QVector<int> places(values.size());
    int place = 0;
    for (int i = 0; i < sorted.size(); ++i) {
        if (i > 0 && less(sorted[i - 1], sorted[i]))
            ++place;
        places[sorted[i].value] = place;
    }
    return places;
}

// As above for a column of numbers only (reaction times, onsets), whose
// values compare as plain numbers: a smaller sort of a million entries.
QVector<int> ProxyModel::PlacesOfNumbers(const QVector<CellKey> &values)
{
    QVector<QPair<double, int>> sorted;
    sorted.reserve(values.size());
    for (int value = 0; value < values.size(); ++value)
        sorted.append({values[value].number, value});
    std::sort(sorted.begin(), sorted.end());
    QVector<int> places(values.size());
    int place = 0;
    for (int i = 0; i < sorted.size(); ++i) {
        if (i > 0 && sorted[i - 1].first < sorted[i].first)
            ++place;
        places[sorted[i].second] = place;
    }
    return places;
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
    // Asked n log n times in a sort: the keys already made are found inline.
    const SortKeys *prepared = nullptr;
    if (left.column() == right.column())
        prepared = keys.model && keys.column == left.column() ? &keys : KeysFor(left.column());
    if (prepared && !prepared->narrowPlaces.isEmpty()) {
        const quint16 *places = prepared->narrowPlaces.constData();
        return places[left.row()] < places[right.row()];
    }
    if (prepared && !prepared->places.isEmpty()) {
        const int *places = prepared->places.constData();
        return places[left.row()] < places[right.row()];
    }
    if (prepared) {
        return KeyLessThan(prepared->cells[left.row()], prepared->cells[right.row()],
                           prepared->model->ShownColumns()[prepared->column].cells);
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
