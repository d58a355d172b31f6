#include "rawtable/mainmodel.h"
#include "rawtable/mainproxy.h"
#include "support/modelrows.h"

#include <QStandardItemModel>
#include <QTableView>
#include <QSignalSpy>
#include <QtTest>

#include <QRandomGenerator>

#include <memory>
#include <numeric>

namespace {

// Column 1 holds the sorted cells, column 2 the row's place in the source.
std::unique_ptr<QAbstractItemModel> Source(bool rowStore, const QStringList &cells)
{
    QList<QStringList> rows;
    for (int i = 0; i < cells.size(); ++i)
        rows << QStringList{cells[i], QString::number(i)};
    if (rowStore) {
        auto model = std::make_unique<MainModel>();
        FillModel(*model, {"Key", "Place"}, rows);
        return model;
    }
    auto model = std::make_unique<QStandardItemModel>(cells.size(), 3);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 2; ++c)
            model->setItem(r, c + 1, new QStandardItem(rows[r][c]));
    return model;
}

QStringList Places(const QAbstractItemModel &proxy)
{
    return ColumnTexts(proxy, 2);
}

} // namespace

class ProxiesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ordering_data();
    void ordering();
    void columnMinusOneRestoresTheOrder_data();
    void columnMinusOneRestoresTheOrder();
    void equalCellsKeepTheFileOrderAfterAnotherSort_data();
    void equalCellsKeepTheFileOrderAfterAnotherSort();
    void sortsTheShownRows();
    void rowNumbersFollowTheView();
    void nonTextValuesUseTheDefaultComparison();
    void orderSurvivesAScatteredHide_data();
    void orderSurvivesAScatteredHide();
    void aNewSourceLeavesTheOldOneBehind();
    void rowStoreOrdersLikeTheCellTexts_data();
    void rowStoreOrdersLikeTheCellTexts();
    void manyDistinctNumbersSortAsNumbers();
};

void ProxiesTest::ordering_data()
{
    QTest::addColumn<bool>("rowStore");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QStringList>("ascending");
    QTest::addColumn<QStringList>("descending");
    for (bool rowStore : {true, false}) {
        const char *source = rowStore ? "row store: " : "item model: ";
        auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(QByteArray(source).append(name).constData()) << rowStore;
        };
        row("95 before 1000") << QStringList{"1000", "95"} << QStringList{"1", "0"}
                               << QStringList{"0", "1"};
        row("95 before abc") << QStringList{"abc", "95"} << QStringList{"1", "0"}
                              << QStringList{"0", "1"};
        row("empty first") << QStringList{"5", "", "a", ""} << QStringList{"1", "3", "0", "2"}
                            << QStringList{"2", "0", "1", "3"};
        row("decimals and signs") << QStringList{"2.5", "-1", "10", "1e2"}
                                   << QStringList{"1", "0", "2", "3"}
                                   << QStringList{"3", "2", "0", "1"};
        row("blanks around a number") << QStringList{" 1000 ", "95"} << QStringList{"1", "0"}
                                       << QStringList{"0", "1"};
        row("text is case-sensitive") << QStringList{"b", "B", "a"}
                                       << QStringList{"1", "2", "0"}
                                       << QStringList{"0", "2", "1"};
        row("shared beginnings") << QStringList{"Trial9", "Trial10", "Trial1", "Tri", "Tria"}
                                 << QStringList{"3", "4", "2", "1", "0"}
                                 << QStringList{"0", "1", "2", "4", "3"};
        row("short texts differing in length")
            << QStringList{"abc", "ab", QString("ab") + QChar(0), "abcd", "abcde", "b"}
            << QStringList{"1", "2", "0", "3", "4", "5"}
            << QStringList{"5", "4", "3", "0", "2", "1"};
        row("equal keys keep their order")
            << QStringList{"7", "3", "7.0", "3", "x", "x"}
            << QStringList{"1", "3", "0", "2", "4", "5"}
            << QStringList{"4", "5", "0", "2", "1", "3"};
    }
}

void ProxiesTest::ordering()
{
    QFETCH(bool, rowStore);
    QFETCH(QStringList, cells);
    QFETCH(QStringList, ascending);
    QFETCH(QStringList, descending);
    const auto source = Source(rowStore, cells);
    MainProxy proxy;
    proxy.setDynamicSortFilter(false);
    proxy.setSourceModel(source.get());
    proxy.sort(1, Qt::AscendingOrder);
    QCOMPARE(Places(proxy), ascending);
    proxy.sort(1, Qt::DescendingOrder);
    QCOMPARE(Places(proxy), descending);
}

void ProxiesTest::columnMinusOneRestoresTheOrder_data()
{
    QTest::addColumn<bool>("rowStore");
    QTest::newRow("row store") << true;
    QTest::newRow("item model") << false;
}

void ProxiesTest::columnMinusOneRestoresTheOrder()
{
    QFETCH(bool, rowStore);
    const auto source = Source(rowStore, {"3", "1", "2"});
    ProxyModel proxy;
    proxy.setSourceModel(source.get());
    proxy.sort(1, Qt::DescendingOrder);
    QCOMPARE(Places(proxy), (QStringList{"0", "2", "1"}));
    proxy.sort(-1);
    QCOMPARE(Places(proxy), (QStringList{"0", "1", "2"}));
}

void ProxiesTest::equalCellsKeepTheFileOrderAfterAnotherSort_data()
{
    QTest::addColumn<bool>("rowStore");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("places");
    QTest::newRow("row store, ascending") << true << int(Qt::AscendingOrder) << QStringList{"1", "3", "0", "2"};
    QTest::newRow("row store, descending") << true << int(Qt::DescendingOrder) << QStringList{"0", "2", "1", "3"};
    QTest::newRow("item model, ascending") << false << int(Qt::AscendingOrder) << QStringList{"1", "3", "0", "2"};
    QTest::newRow("item model, descending") << false << int(Qt::DescendingOrder) << QStringList{"0", "2", "1", "3"};
}

// The order of the sort before (here: places descending) does not decide
// the order of equal cells.
void ProxiesTest::equalCellsKeepTheFileOrderAfterAnotherSort()
{
    QFETCH(bool, rowStore);
    QFETCH(int, order);
    QFETCH(QStringList, places);
    const auto source = Source(rowStore, {"b", "a", "b", "a"});
    ProxyModel proxy;
    proxy.setSourceModel(source.get());
    proxy.sort(2, Qt::DescendingOrder);
    proxy.sort(1, Qt::SortOrder(order));
    QCOMPARE(Places(proxy), places);
    proxy.sort(1, Qt::SortOrder(order));
    QCOMPARE(Places(proxy), places);
}

void ProxiesTest::sortsTheShownRows()
{
    MainModel model;
    FillModel(model, {"Key", "Place"}, {{"30", "0"}, {"10", "1"}, {"20", "2"}, {"5", "3"}});
    model.HideRows({1});
    MainProxy proxy;
    proxy.setDynamicSortFilter(false);
    proxy.setSourceModel(&model);
    proxy.sort(1, Qt::AscendingOrder);
    QCOMPARE(Places(proxy), (QStringList{"3", "2", "0"}));
}

void ProxiesTest::rowNumbersFollowTheView()
{
    MainModel model;
    FillModel(model, {"Key"}, {{"c"}, {"a"}, {"b"}});
    MainProxy proxy;
    proxy.setSourceModel(&model);
    proxy.sort(1, Qt::DescendingOrder);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(proxy.headerData(row, Qt::Vertical).toInt(), row + 1);
    QCOMPARE(proxy.headerData(1, Qt::Horizontal).toString(), QString("Key"));
    model.NextSortState(1);
    QCOMPARE(proxy.headerData(1, Qt::Horizontal, Qt::DecorationRole).userType(),
             qMetaTypeId<QIcon>());

    MainModel placeholder(nullptr, true);
    FillModel(placeholder, {"Key"}, {{"c"}});
    ProxyModel plain;
    plain.setSourceModel(&placeholder);
    QCOMPARE(plain.headerData(0, Qt::Vertical).toString(), QString());
}

void ProxiesTest::nonTextValuesUseTheDefaultComparison()
{
    QStandardItemModel model(3, 1);
    const QVariantList values{10, 9, 100};
    for (int r = 0; r < values.size(); ++r) {
        auto *item = new QStandardItem;
        item->setData(values[r], Qt::DisplayRole);
        model.setItem(r, 0, item);
    }
    ProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.sort(0, Qt::AscendingOrder);
    QCOMPARE(ColumnTexts(proxy, 0), (QStringList{"9", "10", "100"}));
}

QTEST_MAIN(ProxiesTest)
#include "tst_proxies.moc"

void ProxiesTest::orderSurvivesAScatteredHide_data()
{
    QTest::addColumn<bool>("descending");
    QTest::addColumn<bool>("shownAgainFirst");
    QTest::addColumn<bool>("withView");
    QTest::newRow("ascending") << false << false << false;
    QTest::newRow("descending") << true << false << false;
    QTest::newRow("order left by Show All Rows") << false << true << false;
    QTest::newRow("descending, shown in a view") << true << true << true;
}

// Many scattered rows hidden at once reach the proxy as one reset; the rows
// that stay keep the order they had, ties and all.
void ProxiesTest::orderSurvivesAScatteredHide()
{
    QFETCH(bool, descending);
    QFETCH(bool, shownAgainFirst);
    QFETCH(bool, withView);
    QStringList keys;
    for (int i = 0; i < 80; ++i)
        keys << (i % 9 == 0 ? QStringLiteral("n/a") : QString::number((i * 37) % 11));
    std::unique_ptr<QAbstractItemModel> source = Source(true, keys);
    auto *model = static_cast<MainModel *>(source.get());
    MainProxy proxy;
    proxy.setDynamicSortFilter(false);
    proxy.setSourceModel(model);
    QTableView view;
    if (withView)
        view.setModel(&proxy);
    proxy.sort(1, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    if (shownAgainFirst) {
        model->HideRows({3, 4, 70});
        model->ShowAllRows();
    }
    const QStringList before = Places(proxy);

    QVector<int> hidden;
    QSet<QString> hiddenPlaces;
    for (int row = 0; row < model->rowCount(); row += 3) {
        hidden << row;
        hiddenPlaces << model->index(row, 2).data().toString();
    }
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    model->HideRows(hidden);
    QCOMPARE(resets.count(), 1);

    QStringList expected;
    for (const QString &place : before) {
        if (!hiddenPlaces.contains(place))
            expected << place;
    }
    QCOMPARE(Places(proxy), expected);
    QCOMPARE(proxy.sortColumn(), 1);
    QCOMPARE(proxy.sortOrder(), descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void ProxiesTest::aNewSourceLeavesTheOldOneBehind()
{
    QStringList keys;
    for (int i = 0; i < 60; ++i)
        keys << QString::number((i * 7) % 13);
    std::unique_ptr<QAbstractItemModel> first = Source(true, keys);
    std::unique_ptr<QAbstractItemModel> second = Source(true, keys);
    MainProxy proxy;
    proxy.setDynamicSortFilter(false);
    proxy.setSourceModel(first.get());
    proxy.setSourceModel(first.get()); // the same again changes nothing
    proxy.sort(1, Qt::DescendingOrder);
    QVector<int> everyOther;
    for (int row = 0; row < 60; row += 2)
        everyOther << row;
    static_cast<MainModel *>(first.get())->HideRows(everyOther);
    QCOMPARE(proxy.rowCount(), 30);
    for (int row = 1; row < proxy.rowCount(); ++row)
        QVERIFY(proxy.index(row - 1, 1).data().toInt() >= proxy.index(row, 1).data().toInt());

    proxy.setSourceModel(second.get());
    proxy.sort(1, Qt::AscendingOrder);
    const QStringList sorted = Places(proxy);
    static_cast<MainModel *>(first.get())->ShowAllRows();
    static_cast<MainModel *>(first.get())->HideRows(everyOther);
    QCOMPARE(Places(proxy), sorted);
}

void ProxiesTest::rowStoreOrdersLikeTheCellTexts_data()
{
    QTest::addColumn<bool>("withNumbers");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("numbers only") << true << QStringList();
    QTest::newRow("empty cells and labels after the numbers")
        << true << QStringList{"", "", "n/a", "none", "Missed"};
    QTest::newRow("texts between the numbers' texts")
        << true << QStringList{"5a", "12x", "9 ", "1e"};
    QTest::newRow("not a number and infinities") << true << QStringList{"nan", "inf", "-inf", "abc"};
    QTest::newRow("texts only")
        << false << QStringList{"Trial1", "Trial10", "Tria", "b", "B", "ab", ""};
}

// The row store takes shortcuts to the comparison of the display texts; a
// plain item model with the same texts always takes the long way. Many ties,
// shared and separate copies of equal texts, and each sort starting from the
// order the previous one left.
void ProxiesTest::rowStoreOrdersLikeTheCellTexts()
{
    QFETCH(bool, withNumbers);
    QFETCH(QStringList, texts);
    QStringList pool = texts;
    for (int value = 0; withNumbers && value < 40; ++value)
        pool << QString::number(value * 25 - 300) << QString::number(value * 0.5);
    QRandomGenerator random(7);
    QStringList cells;
    for (int row = 0; row < 600; ++row) {
        const QString &shared = pool[random.bounded(pool.size())];
        cells << (row % 2 ? shared : QString(shared.constData(), shared.size()));
    }
    const auto rowStore = Source(true, cells);
    const auto itemModel = Source(false, cells);
    MainProxy fast;
    MainProxy plain;
    fast.setSourceModel(rowStore.get());
    plain.setSourceModel(itemModel.get());
    for (MainProxy *proxy : {&fast, &plain})
        proxy->setDynamicSortFilter(false);
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder, Qt::AscendingOrder}) {
        fast.sort(1, order);
        plain.sort(1, order);
        QCOMPARE(Places(fast), Places(plain));
    }
}

// A column of more distinct numbers than fit the small tables of the row
// store (trial onsets), some of them repeated, sorts as numbers and keeps
// the file order of equal cells.
void ProxiesTest::manyDistinctNumbersSortAsNumbers()
{
    const int rows = 70000;
    QRandomGenerator random(11);
    QStringList cells;
    QVector<double> numbers;
    for (int row = 0; row < rows; ++row) {
        const double number = row % 7 == 6 ? numbers[random.bounded(row)]
                                            : random.bounded(10000000) / 10.0;
        numbers.append(number);
        cells << QString::number(number, 'f', 1);
    }
    QVector<int> expected(rows);
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int left, int right) { return numbers[left] < numbers[right]; });
    QStringList ascending;
    for (int row : expected)
        ascending << QString::number(row);

    const auto rowStore = Source(true, cells);
    MainProxy proxy;
    proxy.setSourceModel(rowStore.get());
    proxy.setDynamicSortFilter(false);
    proxy.sort(1, Qt::AscendingOrder);
    QCOMPARE(Places(proxy), ascending);
}
