/*
 * Exercises MainModel, a Qt table model that keeps one store of all rows and a second store of the
 * rows currently shown, joined by index lists. Tests fill a model through FillModel, drive it with
 * flagging, hiding, showing or appending, then compare its answers and the signals caught by
 * QSignalSpy. VerifyStores is the common check that both stores still agree after such a change.
 * Row arguments of SetRowFlag and HideRows are positions among the shown rows, while AllFlags and
 * HiddenRowIndices use positions in the full store. Joining documents follows a fixed order:
 * CopyRowStore for the first, Append for each further one, then RebuildShownStore.
 */
#include "support/modelrows.h"
#include "rawtable/mainmodel.h"

#include <QSignalSpy>
#include <QtTest>

using IntList = QVector<int>;
using Range = QPair<int, int>;
using RangeList = QVector<Range>;
// The alias is needed here because the macro takes one argument, and the comma in QPair<int, int>
// would split it in two. The declaration lets the type travel in a QVariant, which is how test
// data columns are stored.
Q_DECLARE_METATYPE(Range)
Q_DECLARE_METATYPE(RangeList)

namespace {

// Rows "r0", "r1" ... in one "Name" column.
QList<QStringList> NamedRows(int count, const QString &prefix = QStringLiteral("r"))
{
    // Each text carries the row's original number, so a cell still tells where it came from after
    // rows above it are hidden: "r3" is row 3 of the full store at whatever position it is shown.
    QList<QStringList> rows;
    for (int i = 0; i < count; ++i)
        rows << QStringList{prefix + QString::number(i)};
    return rows;
}

// The shown store agrees with the all-rows store and the index lists.
void VerifyStores(const MainModel &model)
{
    const int shown = model.ShownToAll().size();
    QCOMPARE(model.rowCount(), shown);
    QCOMPARE(model.ShownFlags().size(), shown);
    QCOMPARE(model.AllFlags().size(), model.AllRowCount());
    QCOMPARE(model.Headers().size(), model.AllColumns().size());
    QCOMPARE(model.ShownColumns().size(), model.AllColumns().size());
    // Shown and hidden rows together must be a permutation of 0 to AllRowCount() - 1. Sorting the
    // joined lists and comparing them with the plain sequence catches a row that is missing, one
    // listed twice, and one that is both shown and hidden. Sorting is needed because hidden
    // indices may come in the order of hiding.
    QVector<int> every = model.ShownToAll() + model.HiddenRowIndices();
    std::sort(every.begin(), every.end());
    QVector<int> expected(model.AllRowCount());
    std::iota(expected.begin(), expected.end(), 0);
    QCOMPARE(every, expected);
    for (int c = 0; c < model.AllColumns().size(); ++c) {
        QCOMPARE(model.AllColumns()[c].cells.size(), model.AllRowCount());
        // Shown row r must hold the same text as row ShownToAll()[r] of the full store. With row 1
        // of four hidden, the map is 0, 2, 3, so shown cell 1 is compared with full cell 2.
        for (int r = 0; r < shown; ++r)
            QCOMPARE(model.ShownColumns()[c].cells[r],
                     model.AllColumns()[c].cells[model.ShownToAll()[r]]);
    }
    for (int r = 0; r < shown; ++r)
        QCOMPARE(model.ShownFlags()[r], model.AllFlags()[model.ShownToAll()[r]]);
    // Column 0 is the flag column. Its marks live in the flag vectors and are drawn as icons, so
    // its text cells must stay empty even after an append.
    for (const QString &cell : model.AllColumns()[0].cells)
        QVERIFY(cell.isEmpty());
}

} // namespace

// Each test builds its own models, so no state passes from one to the next and they can be run
// singly or in another order.
class MainModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs private slots as tests. A slot whose name ends in _data is not a test itself:
    // it fills the table for the slot of the same name, which then runs once per table row.
    void sortCycle_data();
    void sortCycle();
    void sortIconOnlyOnSortedColumn();
    void verticalHeader_data();
    void verticalHeader();
    void setDataTakesTheLists();
    void flagAfterHideMarksTheSameTrial_data();
    void flagAfterHideMarksTheSameTrial();
    void changeFlagTogglesAndAnnouncesTheRow();
    void hiddenFlaggedRowIsNotCounted();
    void hideRows_data();
    void hideRows();
    void hideRowsAnswersCorrectlyBetweenAnnouncements();
    void hideAllRowsAndShowThemWithFlags();
    void showAllRowsWithNothingHiddenDoesNothing();
    void appendAlignsColumns_data();
    void appendAlignsColumns();
    void appendCarriesFlagsAndHiddenRows();
    void appendSeveralFilesEqualsOneRebuild();
    void specialColumnsAfterAppend();
    void flaggedCountFollowsEveryChange_data();
    void flaggedCountFollowsEveryChange();
    void scatteredHideIsOneReset_data();
    void scatteredHideIsOneReset();
};

// The expected states go 1, 2, 0 for repeated clicks on one column. The last row shows that a
// column's old state is not remembered: column 3 reaches 2, column 5 is clicked, and the return to
// column 3 gives 1 rather than 0.
void MainModelTest::sortCycle_data()
{
    QTest::addColumn<IntList>("clicks");
    QTest::addColumn<IntList>("states");
    QTest::newRow("same column three times") << IntList{3, 3, 3} << IntList{1, 2, 0};
    QTest::newRow("fourth click starts again") << IntList{3, 3, 3, 3} << IntList{1, 2, 0, 1};
    QTest::newRow("another column starts ascending") << IntList{3, 3, 3, 5} << IntList{1, 2, 0, 1};
    QTest::newRow("switch while descending") << IntList{3, 3, 5, 3} << IntList{1, 2, 1, 1};
}

void MainModelTest::sortCycle()
{
    QFETCH(IntList, clicks);
    QFETCH(IntList, states);
    MainModel model;
    for (int i = 0; i < clicks.size(); ++i) {
        QCOMPARE(model.NextSortState(clicks[i]), states[i]);
        QCOMPARE(model.SortState(), states[i]);
        // The column is still reported when the third click has brought the state back to 0, so
        // callers must read SortState as well to know whether a sort applies.
        QCOMPARE(model.SortColumn(), clicks[i]);
    }
}

// Walks one column through states 1, 2 and 0: the icon is present in the first two and gone in the
// third. The neighbouring column must stay without one, and its title must still be served under
// the default role.
void MainModelTest::sortIconOnlyOnSortedColumn()
{
    MainModel model;
    FillModel(model, {"A", "B"}, NamedRows(2));
    QVERIFY(!model.headerData(1, Qt::Horizontal, Qt::DecorationRole).isValid());
    model.NextSortState(1);
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DecorationRole).userType(),
             qMetaTypeId<QIcon>());
    QVERIFY(!model.headerData(2, Qt::Horizontal, Qt::DecorationRole).isValid());
    model.NextSortState(1);
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DecorationRole).userType(),
             qMetaTypeId<QIcon>());
    model.NextSortState(1);
    QVERIFY(!model.headerData(1, Qt::Horizontal, Qt::DecorationRole).isValid());
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QString("B"));
}

// Row headers count from 1, and the constructor's second argument replaces them with empty text.
void MainModelTest::verticalHeader_data()
{
    QTest::addColumn<bool>("rowNumbersHidden");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("document") << false << QStringList{"1", "2", "3"};
    QTest::newRow("placeholder grid") << true << QStringList{"", "", ""};
}

void MainModelTest::verticalHeader()
{
    QFETCH(bool, rowNumbersHidden);
    QFETCH(QStringList, numbers);
    MainModel model(nullptr, rowNumbersHidden);
    FillModel(model, {"Name"}, NamedRows(3));
    for (int row = 0; row < numbers.size(); ++row)
        QCOMPARE(model.headerData(row, Qt::Vertical).toString(), numbers[row]);
}

void MainModelTest::setDataTakesTheLists()
{
    // SetData empties both caller lists, so they must not be read afterwards in the hope of
    // finding the old contents. The lists here already include the flag column, which other tests
    // get from FillModel.
    QStringList titles{"Flag", "Name"};
    QVector<DataColumn> columns(2);
    columns[0].Append(QString());
    columns[1].Append("x");
    MainModel model;
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.SetData(titles, columns);
    QVERIFY(titles.isEmpty());
    QVERIFY(columns.isEmpty());
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.index(0, 1).data().toString(), QString("x"));
    QVERIFY(model.ColumnIsEmpty(0));
    QVERIFY(!model.ColumnIsEmpty(1));
    QCOMPARE(model.ShownToAll(), IntList{0});
    // SetData emits no modelReset of its own, so an attached view does not learn of the new
    // contents from that signal.
    QCOMPARE(reset.count(), 0);
}

// Each row pairs a position among the shown rows with the position it stands for in the full
// store. Hiding 0 and 2 of five leaves 1, 3 and 4, so shown row 1 is full row 3. Hiding row 4
// moves nothing above it, so row 2 stays row 2.
void MainModelTest::flagAfterHideMarksTheSameTrial_data()
{
    QTest::addColumn<IntList>("hidden");
    QTest::addColumn<int>("shownRow");
    QTest::addColumn<int>("fileRow");
    QTest::newRow("nothing hidden") << IntList{} << 2 << 2;
    QTest::newRow("row above hidden") << IntList{1} << 2 << 3;
    QTest::newRow("two above hidden") << IntList{0, 2} << 1 << 3;
    QTest::newRow("row below hidden") << IntList{4} << 2 << 2;
}

void MainModelTest::flagAfterHideMarksTheSameTrial()
{
    QFETCH(IntList, hidden);
    QFETCH(int, shownRow);
    QFETCH(int, fileRow);
    MainModel model;
    FillModel(model, {"Name"}, NamedRows(5));
    model.HideRows(hidden);
    QSignalSpy changed(&model, &MainModel::RowChanged);
    model.SetRowFlag(shownRow, true);
    QCOMPARE(changed.count(), 1);
    // The first argument of RowChanged is 0 for a flag change. The hide and show tests expect 1,
    // so a receiver can tell a changed mark from a changed set of rows.
    QCOMPARE(changed[0][0].toInt(), 0);
    QCOMPARE(model.AllFlags()[fileRow], char(1));
    QCOMPARE(model.CountFlaggedRows(), 1);
    // Showing all rows makes both numberings equal again, so fileRow can now index the shown
    // store. The mark and the text must both be found there, which proves that the flag was
    // written to the right row of the full store.
    model.ShowAllRows();
    QCOMPARE(model.ShownFlags()[fileRow], char(1));
    QCOMPARE(model.index(fileRow, 1).data().toString(), QString("r%1").arg(fileRow));
    QCOMPARE(model.index(fileRow, 0).data(Qt::DecorationRole).userType(), qMetaTypeId<QIcon>());
    QCOMPARE(model.CountFlaggedRows(), 1);
}

void MainModelTest::changeFlagTogglesAndAnnouncesTheRow()
{
    MainModel model;
    FillModel(model, {"Name", "Other"}, NamedRows(3));
    QSignalSpy cells(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy changed(&model, &MainModel::RowChanged);
    // The flag can be toggled through a cell of another column too: the first call uses column 0
    // and the second column 2, and both act on row 1.
    model.ChangeFlag(model.index(1, 0));
    QCOMPARE(model.ShownFlags()[1], char(1));
    QCOMPARE(cells.count(), 1);
    QCOMPARE(cells[0][0].toModelIndex(), model.index(1, 0));
    // The announced range runs to the last column, 2 here for the flag column plus two titles, so
    // the whole row is repainted and not just the icon cell.
    QCOMPARE(cells[0][1].toModelIndex(), model.index(1, 2));
    QCOMPARE(changed.count(), 1);
    QVERIFY(!model.index(0, 0).data(Qt::DecorationRole).isValid());
    QVERIFY(!model.index(1, 1).data(Qt::DecorationRole).isValid());
    model.ChangeFlag(model.index(1, 2));
    QCOMPARE(model.ShownFlags()[1], char(0));
    QCOMPARE(model.AllFlags()[1], char(0));
}

void MainModelTest::hiddenFlaggedRowIsNotCounted()
{
    MainModel model;
    FillModel(model, {"Name"}, NamedRows(4));
    model.SetRowFlag(1, true);
    model.SetRowFlag(3, true);
    QCOMPARE(model.CountFlaggedRows(), 2);
    // Hiding takes the row out of the count but leaves its mark in the full store, so the count
    // drops from 2 to 1 while AllFlags()[1] stays set.
    model.HideRows({1});
    QCOMPARE(model.CountFlaggedRows(), 1);
    QCOMPARE(model.AllFlags()[1], char(1));
    QCOMPARE(model.HiddenRowCount(), 1);
}

// Expected removals are first and last positions in the order they are announced. In the case with
// an earlier hide, row 1 is gone, so the shown rows are 0, 2, 3, 4, 5. Positions 1, 2 and 4 then
// mean full rows 2, 3 and 5, and the hidden list becomes 1 followed by 5, 3, 2.
void MainModelTest::hideRows_data()
{
    QTest::addColumn<IntList>("firstHide");
    QTest::addColumn<IntList>("secondHide");
    QTest::addColumn<RangeList>("removed");
    QTest::addColumn<IntList>("hiddenIndices");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("one row") << IntList{} << IntList{2} << RangeList{{2, 2}} << IntList{2}
                             << QStringList{"r0", "r1", "r3", "r4", "r5"};
    QTest::newRow("one run") << IntList{} << IntList{1, 2, 3} << RangeList{{1, 3}}
                             << IntList{3, 2, 1} << QStringList{"r0", "r4", "r5"};
    QTest::newRow("runs from the bottom up, unsorted input")
        << IntList{} << IntList{5, 0, 3, 1} << RangeList{{5, 5}, {3, 3}, {0, 1}}
        << IntList{5, 3, 1, 0} << QStringList{"r2", "r4"};
    QTest::newRow("every other row") << IntList{} << IntList{0, 2, 4}
                                     << RangeList{{4, 4}, {2, 2}, {0, 0}} << IntList{4, 2, 0}
                                     << QStringList{"r1", "r3", "r5"};
    QTest::newRow("all rows") << IntList{} << IntList{0, 1, 2, 3, 4, 5} << RangeList{{0, 5}}
                              << IntList{5, 4, 3, 2, 1, 0} << QStringList{};
    QTest::newRow("second hide after a first")
        << IntList{1} << IntList{1, 2, 4} << RangeList{{4, 4}, {1, 2}} << IntList{1, 5, 3, 2}
        << QStringList{"r0", "r4"};
    QTest::newRow("nothing") << IntList{} << IntList{} << RangeList{} << IntList{}
                             << QStringList{"r0", "r1", "r2", "r3", "r4", "r5"};
}

void MainModelTest::hideRows()
{
    QFETCH(IntList, firstHide);
    QFETCH(IntList, secondHide);
    QFETCH(RangeList, removed);
    QFETCH(IntList, hiddenIndices);
    QFETCH(QStringList, shown);
    MainModel model;
    FillModel(model, {"Name"}, NamedRows(6));
    if (!firstHide.isEmpty())
        model.HideRows(firstHide);
    // The spies are attached after the first hide so that they record only the second one.
    QSignalSpy aboutToRemove(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy rowsRemoved(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &MainModel::RowChanged);
    model.HideRows(secondHide);
    QCOMPARE(rowsRemoved.count(), removed.size());
    QCOMPARE(aboutToRemove.count(), removed.size());
    // Neighbouring positions are merged into one run and runs go from the bottom up, because a
    // removal shifts the rows below it but not those above. Input 5, 0, 3, 1 gives 5 to 5, 3 to 3,
    // then 0 to 1. Arguments 1 and 2 of the signal are first and last; argument 0 is the parent.
    for (int i = 0; i < removed.size(); ++i) {
        QCOMPARE(rowsRemoved[i][1].toInt(), removed[i].first);
        QCOMPARE(rowsRemoved[i][2].toInt(), removed[i].second);
    }
    // One call gives one RowChanged however many runs it removes, and an empty list still gives
    // one, with no removal signals.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].toInt(), 1);
    QCOMPARE(model.HiddenRowIndices(), hiddenIndices);
    QCOMPARE(ColumnTexts(model, 1), shown);
    VerifyStores(model);
}

// A view may read the model from inside a rowsRemoved handler, while later runs are still waiting.
// At each announcement the model must therefore show exactly the removals announced so far,
// neither fewer nor more.
void MainModelTest::hideRowsAnswersCorrectlyBetweenAnnouncements()
{
    MainModel model;
    FillModel(model, {"Name"}, NamedRows(12));
    model.SetRowFlag(7, true);
    QStringList expected = ColumnTexts(model, 1);
    QVector<char> expectedFlags = model.ShownFlags();
    int checks = 0;
    connect(&model, &QAbstractItemModel::rowsRemoved, this,
            [&](const QModelIndex &, int first, int last) {
                // Removing from last down to first keeps the smaller positions valid while the
                // expected lists shrink.
                for (int row = last; row >= first; --row) {
                    expected.removeAt(row);
                    expectedFlags.removeAt(row);
                }
                QCOMPARE(ColumnTexts(model, 1), expected);
                for (int row = 0; row < model.rowCount(); ++row)
                    QCOMPARE(model.index(row, 0).data(Qt::DecorationRole).isValid(),
                             expectedFlags[row] != 0);
                // A failed comparison returns from the lambda before this line, so the count also
                // proves that each handler call got to its end.
                ++checks;
            });
    model.HideRows({10, 1, 2, 5, 8, 9, 0});
    // Sorted, the input is 0, 1, 2, 5, 8, 9, 10, which makes three runs: 8 to 10, 5, and 0 to 2.
    QCOMPARE(checks, 3);
    QCOMPARE(ColumnTexts(model, 1), (QStringList{"r3", "r4", "r6", "r7", "r11"}));
    VerifyStores(model);
}

void MainModelTest::hideAllRowsAndShowThemWithFlags()
{
    MainModel model;
    FillModel(model, {"Name"}, NamedRows(4));
    model.SetRowFlag(0, true);
    model.SetRowFlag(2, true);
    model.HideRows({1, 3});
    // These are positions among the two rows left by the first call, so 0 and 1 mean full rows 0
    // and 2, the flagged ones. No row is shown afterwards.
    model.HideRows({0, 1});
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.CountFlaggedRows(), 0);

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy cells(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy changed(&model, &MainModel::RowChanged);
    model.ShowAllRows();
    // With nothing shown before, the return of the rows is one insertion of 0 to 3. It is followed
    // by a single dataChanged over the whole table and a single RowChanged.
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted[0][1].toInt(), 0);
    QCOMPARE(inserted[0][2].toInt(), 3);
    QCOMPARE(cells.count(), 1);
    QCOMPARE(cells[0][0].toModelIndex(), model.index(0, 0));
    QCOMPARE(cells[0][1].toModelIndex(), model.index(3, 1));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].toInt(), 1);
    QCOMPARE(ColumnTexts(model, 1), (QStringList{"r0", "r1", "r2", "r3"}));
    // The marks survived in the full store while their rows were hidden, and come back at their
    // old positions.
    QCOMPARE(model.ShownFlags(), (QVector<char>{1, 0, 1, 0}));
    QCOMPARE(model.ShownToAll(), (IntList{0, 1, 2, 3}));
    QCOMPARE(model.HiddenRowCount(), 0);
    VerifyStores(model);
}

void MainModelTest::showAllRowsWithNothingHiddenDoesNothing()
{
    MainModel model;
    FillModel(model, {"Name"}, NamedRows(3));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy cells(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy changed(&model, &MainModel::RowChanged);
    model.ShowAllRows();
    // With nothing hidden no signal may be sent at all; summing the three counts checks them
    // together, since none can be negative.
    QCOMPARE(inserted.count() + cells.count() + changed.count(), 0);
}

// The mapping gives, for each column of the second model, its column in the combined one. Entry 0
// is always 0, as the two mark columns match each other, while a file's own "Flag" title is an
// ordinary column. Repeated titles pair up in order: three X columns against X, A, X map to 1 and
// 3, and the third gets the new column 4.
void MainModelTest::appendAlignsColumns_data()
{
    QTest::addColumn<QStringList>("firstTitles");
    QTest::addColumn<QStringList>("secondTitles");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<IntList>("mapping");
    QTest::newRow("same titles") << QStringList{"A", "B"} << QStringList{"A", "B"}
                                 << QStringList{"Flag", "A", "B"} << IntList{0, 1, 2};
    QTest::newRow("other order") << QStringList{"A", "B"} << QStringList{"B", "A"}
                                 << QStringList{"Flag", "A", "B"} << IntList{0, 2, 1};
    QTest::newRow("column only in the first") << QStringList{"A", "B"} << QStringList{"B"}
                                              << QStringList{"Flag", "A", "B"} << IntList{0, 2};
    QTest::newRow("column only in the second")
        << QStringList{"A"} << QStringList{"C", "A"} << QStringList{"Flag", "A", "C"}
        << IntList{0, 2, 1};
    QTest::newRow("second file has its own Flag column")
        << QStringList{"A"} << QStringList{"Flag", "A"} << QStringList{"Flag", "A", "Flag"}
        << IntList{0, 2, 1};
    QTest::newRow("both files have their own Flag column")
        << QStringList{"Flag", "A"} << QStringList{"A", "Flag"}
        << QStringList{"Flag", "Flag", "A"} << IntList{0, 2, 1};
    QTest::newRow("repeated title")
        << QStringList{"X", "A", "X"} << QStringList{"X", "X", "X"}
        << QStringList{"Flag", "X", "A", "X", "X"} << IntList{0, 1, 3, 4};
}

void MainModelTest::appendAlignsColumns()
{
    QFETCH(QStringList, firstTitles);
    QFETCH(QStringList, secondTitles);
    QFETCH(QStringList, titles);
    QFETCH(IntList, mapping);
    auto rowsOf = [](const QStringList &columnTitles, const QString &prefix, int count) {
        QList<QStringList> rows;
        for (int r = 0; r < count; ++r) {
            QStringList row;
            // Texts such as "b2.1" name the source, row and column, so no two cells are alike and
            // a cell copied to the wrong place cannot match by chance.
            for (int c = 0; c < columnTitles.size(); ++c)
                row << QString("%1%2.%3").arg(prefix).arg(r).arg(c + 1);
            rows << row;
        }
        return rows;
    };
    MainModel first;
    FillModel(first, firstTitles, rowsOf(firstTitles, "a", 2));
    MainModel second;
    FillModel(second, secondTitles, rowsOf(secondTitles, "b", 3));
    MainModel combined;
    combined.CopyRowStore(first);
    QCOMPARE(combined.Append(second), mapping);
    // The shown store is rebuilt from the full store here, before the shown rows of the combined
    // model are checked.
    combined.RebuildShownStore();

    QCOMPARE(combined.Headers(), titles);
    QCOMPARE(combined.AllRowCount(), 5);
    VerifyStores(combined);
    const QVector<DataColumn> &columns = combined.AllColumns();
    // The first document's columns keep their positions, and its two rows stay in front.
    for (int c = 0; c < first.columnCount(); ++c)
        for (int r = 0; r < 2; ++r)
            QCOMPARE(columns[c].cells[r], first.AllColumns()[c].cells[r]);
    // The second document's rows follow the first two, hence the offset of 2, and its column c is
    // looked up through the mapping.
    for (int c = 0; c < second.columnCount(); ++c)
        for (int r = 0; r < 3; ++r)
            QCOMPARE(columns[mapping[c]].cells[2 + r], second.AllColumns()[c].cells[r]);
    // Cells of a column a file lacks are empty in that file's rows.
    for (int c = first.columnCount(); c < columns.size(); ++c)
        for (int r = 0; r < 2; ++r)
            QVERIFY(columns[c].cells[r].isEmpty());
    // A column absent from the mapping exists only in the first document, so rows 2 to 4, which
    // come from the second, must be padded with empty cells to keep the columns equally long.
    for (int c = 0; c < columns.size(); ++c) {
        if (mapping.contains(c))
            continue;
        for (int r = 2; r < 5; ++r)
            QVERIFY(columns[c].cells[r].isEmpty());
    }
    QVERIFY(combined.ColumnIsEmpty(0));
    for (int c = 1; c < columns.size(); ++c)
        QVERIFY(!combined.ColumnIsEmpty(c));
    // The source documents keep their own rows.
    QCOMPARE(first.AllRowCount(), 2);
    QCOMPARE(first.columnCount(), firstTitles.size() + 1);
}

void MainModelTest::appendCarriesFlagsAndHiddenRows()
{
    MainModel first;
    FillModel(first, {"A", "Empty"}, {{"a0", ""}, {"a1", ""}, {"a2", ""}});
    first.SetRowFlag(1, true);
    first.HideRows({2});
    MainModel second;
    FillModel(second, {"Empty", "A", "Blank"}, {{"", "b0", ""}, {"x", "b1", ""}, {"", "b2", ""}});
    second.SetRowFlag(0, true);
    second.HideRows({1});
    // Row 1 of the second document is hidden by now, so shown row 1 is its row 2.
    second.SetRowFlag(1, true);

    MainModel combined;
    combined.CopyRowStore(first);
    combined.Append(second);
    combined.RebuildShownStore();
    VerifyStores(combined);
    QCOMPARE(combined.Headers(), (QStringList{"Flag", "A", "Empty", "Blank"}));
    // The second document's positions move up by the three rows of the first: its hidden row 1
    // becomes 4, and its flags on 0 and 2 become 3 and 5.
    QCOMPARE(combined.HiddenRowIndices(), (IntList{2, 4}));
    QCOMPARE(combined.ShownToAll(), (IntList{0, 1, 3, 5}));
    QCOMPARE(combined.AllFlags(), (QVector<char>{0, 1, 0, 1, 0, 1}));
    QCOMPARE(ColumnTexts(combined, 1), (QStringList{"a0", "a1", "b0", "b2"}));
    QCOMPARE(combined.CountFlaggedRows(), 3);
    // The single text in this column, "x", sits in a hidden row, so a column counts as filled even
    // when none of its shown cells has text.
    QVERIFY(!combined.ColumnIsEmpty(2));
    QVERIFY(combined.ColumnIsEmpty(3));

    combined.ShowAllRows();
    QCOMPARE(ColumnTexts(combined, 1), (QStringList{"a0", "a1", "a2", "b0", "b1", "b2"}));
    QCOMPARE(ColumnTexts(combined, 2), (QStringList{"", "", "", "", "x", ""}));
    QCOMPARE(combined.ShownFlags(), (QVector<char>{0, 1, 0, 1, 0, 1}));
}

void MainModelTest::appendSeveralFilesEqualsOneRebuild()
{
    MainModel files[3];
    FillModel(files[0], {"A"}, NamedRows(4, "a"));
    FillModel(files[1], {"A"}, NamedRows(3, "b"));
    FillModel(files[2], {"A"}, NamedRows(5, "c"));
    files[0].HideRows({3, 0});
    files[1].HideRows({1});
    files[2].HideRows({4, 2});

    MainModel combined;
    combined.CopyRowStore(files[0]);
    combined.Append(files[1]);
    combined.Append(files[2]);
    combined.RebuildShownStore();
    VerifyStores(combined);
    // The offsets are 0, 4 and 7, so hidden rows 3, 0 then 1 then 4, 2 become 3, 0, 5, 11, 9. The
    // combined list comes out ascending, unlike the list HideRows leaves, which follows the order
    // of hiding.
    QCOMPARE(combined.HiddenRowIndices(), (IntList{0, 3, 5, 9, 11}));
    QCOMPARE(ColumnTexts(combined, 1), (QStringList{"a1", "a2", "b0", "b2", "c0", "c1", "c3"}));
}

void MainModelTest::specialColumnsAfterAppend()
{
    MainModel first;
    FillModel(first, {"A"}, NamedRows(1));
    MainModel second;
    FillModel(second, {"Reaction\nTime", "Error\nCode"}, {{"500", "C"}});
    // A model without the title answers -1. After the append the positions must be those of the
    // combined headers: column A takes 1, which pushes the two special columns from 1 and 2 to 2
    // and 3.
    QCOMPARE(first.ReactionTimeColumn(), -1);
    QCOMPARE(second.ErrorCodeColumn(), 2);
    MainModel combined;
    combined.CopyRowStore(first);
    combined.Append(second);
    combined.RebuildShownStore();
    QCOMPARE(combined.ReactionTimeColumn(), 2);
    QCOMPARE(combined.ErrorCodeColumn(), 3);
    // The first document's row has an empty time but still counts in the divisor: 500 over two
    // rows gives 250.
    QCOMPARE(combined.ComputeRtMean(), 250.0);
}

// Supplies main(). The moc output is included below because the class with Q_OBJECT is declared in
// a source file and not in a header.
QTEST_MAIN(MainModelTest)
#include "tst_mainmodel.moc"

// The flagged count against a count of the shown marks, after each step of a
// sequence: f<row> flags, u<row> unflags, h<row,row..> hides, s shows all,
// r<low,high> applies the time-range rule, c appends a copy and rebuilds.
void MainModelTest::flaggedCountFollowsEveryChange_data()
{
    // Repeated f1 and u3 check that setting a mark to the value it already has does not move the
    // count twice. The scattered case hides 20 separate rows, enough for the single reset that
    // scatteredHideIsOneReset expects above 16 runs: rows 0 and 38 leave the count, 5 and 9 stay,
    // so 4 becomes 2.
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("flag and unflag") << QStringList{"f1", "f3", "f1", "u3", "u3", "f5"};
    QTest::newRow("hide flagged and unflagged rows")
        << QStringList{"f0", "f2", "f4", "h0,1", "h0", "f0"};
    QTest::newRow("show all brings hidden marks back")
        << QStringList{"f1", "f2", "h1,2,3", "s", "u1"};
    QTest::newRow("rule over shown rows") << QStringList{"h0", "r3,7", "f0", "r1,9"};
    QTest::newRow("scattered hide of many rows")
        << QStringList{"f0", "f5", "f9", "f38", "h0,2,4,6,8,10,12,14,16,18,20,22,24,26,28,30,32,34,36,38"};
    QTest::newRow("combined copy") << QStringList{"f1", "h2", "f6", "c", "h0", "s"};
}

void MainModelTest::flaggedCountFollowsEveryChange()
{
    QFETCH(QStringList, steps);
    MainModel model;
    QList<QStringList> rows;
    // Each cell's number equals its row in the full store, and the title is one that the model
    // recognises as its reaction time column.
    for (int i = 0; i < 40; ++i)
        rows << QStringList{QString::number(i)};
    FillModel(model, {"Reaction\nTime"}, rows);
    for (const QString &step : steps) {
        QVector<int> numbers;
        for (const QString &number : step.mid(1).split(',', Qt::SkipEmptyParts))
            numbers.append(number.toInt());
        switch (step[0].toLatin1()) {
        case 'f': model.SetRowFlag(numbers[0], true); break;
        case 'u': model.SetRowFlag(numbers[0], false); break;
        case 'h': model.HideRows(numbers); break;
        case 's': model.ShowAllRows(); break;
        case 'r':
            model.SetFlaggingOptions(0, 0);
            model.SetFlagsTR(numbers[0], numbers[1]);
            break;
        case 'c': {
            MainModel copy;
            // The copy is a separate model, so the source of the append does not change while the
            // target grows from 40 to 80 rows. Marks and hidden rows are doubled with them.
            copy.CopyRowStore(model);
            model.Append(copy);
            model.RebuildShownStore();
            break;
        }
        }
        // Counting the shown marks afresh gives a figure that does not depend on how the model
        // keeps its own, and doing it after each step points to the step that broke it.
        const int counted = int(std::count_if(model.ShownFlags().begin(), model.ShownFlags().end(),
                                               [](char mark) { return mark != 0; }));
        QCOMPARE(model.CountFlaggedRows(), counted);
        VerifyStores(model);
    }
}

// The limit lies between these cases: up to 16 runs are announced as removals, while 17 or more
// become one model reset.
void MainModelTest::scatteredHideIsOneReset_data()
{
    QTest::addColumn<int>("runs");
    QTest::addColumn<bool>("reset");
    QTest::newRow("few runs are announced one by one") << 16 << false;
    QTest::newRow("many runs are one reset") << 17 << true;
    QTest::newRow("every other row of a large table") << 500 << true;
}

void MainModelTest::scatteredHideIsOneReset()
{
    QFETCH(int, runs);
    QFETCH(bool, reset);
    MainModel model;
    // Hiding the odd rows of 2 * runs + 1 makes each hidden row a run of its own, with a shown row
    // on either side. For 17 runs that is 35 rows, with 17 hidden and 18 kept.
    FillModel(model, {"Name"}, NamedRows(2 * runs + 1));
    model.SetRowFlag(1, true);
    model.SetRowFlag(2, true);
    // Prepending builds the list from the largest row to the smallest, which is the order expected
    // of HiddenRowIndices below.
    QVector<int> hidden;
    QStringList expected;
    for (int row = 0; row < 2 * runs + 1; ++row) {
        if (row % 2 == 1)
            hidden.prepend(row);
        else
            expected << QStringLiteral("r%1").arg(row);
    }
    // RowsKeptByReset has to be read inside the modelAboutToBeReset handler, as it is empty again
    // once HideRows returns. It lists the former positions of the surviving rows, here 0, 2, 4 and
    // so on, which lets a listener carry its per-row state across the reset.
    QVector<int> keptDuringReset;
    connect(&model, &QAbstractItemModel::modelAboutToBeReset, this,
            [&] { keptDuringReset = model.RowsKeptByReset(); });
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &MainModel::RowChanged);
    model.HideRows(hidden);
    QCOMPARE(resets.count(), reset ? 1 : 0);
    QCOMPARE(removals.count(), reset ? 0 : runs);
    QCOMPARE(changed.count(), 1);
    QVERIFY(model.RowsKeptByReset().isEmpty());
    if (reset) {
        QCOMPARE(keptDuringReset.size(), runs + 1);
        for (int i = 0; i < keptDuringReset.size(); ++i)
            QCOMPARE(keptDuringReset[i], 2 * i);
    }
    // Hidden from the largest row to the smallest, as row by row.
    QCOMPARE(model.HiddenRowIndices(), hidden);
    QCOMPARE(ColumnTexts(model, 1), expected);
    // Of the two marked rows, 1 is hidden and 2 stays, so both ways of announcing the change must
    // leave a count of 1.
    QCOMPARE(model.CountFlaggedRows(), 1);
    VerifyStores(model);
}
