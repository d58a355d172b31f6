#include "rawtable/mainmodel.h"
#include "support/modelrows.h"

#include <QSignalSpy>
#include <QtTest>

using ColorList = QVector<QColor>;

namespace {

const QColor None;
const QColor Black(0, 0, 0);
const QColor Green(0, 255, 0);
const QColor Red(255, 0, 0);
const QColor White(255, 255, 255);

// Columns: Flag, Name, Error Code, Reaction Time.
const QStringList Titles{"Name", "Error\nCode", "Reaction\nTime"};
enum { NameColumn = 1, CodeColumn = 2, TimeColumn = 3 };

ColorList Colors(QColor correct, QColor incorrect, QColor flagged)
{
    return {correct, incorrect, None, None, flagged};
}

} // namespace

class RowColorsModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void background_data();
    void background();
    void noColorsWithoutBothColumns_data();
    void noColorsWithoutBothColumns();
    void changesAnnounceEveryCell();
    void hiddenRowsKeepTheirOwnColor();
};

void RowColorsModelTest::background_data()
{
    QTest::addColumn<ColorList>("colors");
    QTest::addColumn<bool>("entireRow");
    QTest::addColumn<bool>("override");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("flagged");
    QTest::addColumn<int>("column");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");

    const ColorList greenRed = Colors(Green, None, Red);
    QTest::newRow("fields only: code cell") << greenRed << false << false << "C" << false
                                            << int(CodeColumn) << Green << None;
    QTest::newRow("fields only: time cell") << greenRed << false << false << "C" << false
                                            << int(TimeColumn) << Green << None;
    QTest::newRow("fields only: other cell") << greenRed << false << false << "C" << false
                                             << int(NameColumn) << None << None;
    QTest::newRow("fields only: flag cell") << greenRed << false << false << "C" << false << 0
                                            << None << None;
    QTest::newRow("entire row: other cell") << greenRed << true << false << "C" << false
                                            << int(NameColumn) << Green << None;
    QTest::newRow("entire row: flag cell") << greenRed << true << false << "C" << false << 0
                                           << Green << None;
    QTest::newRow("no override: flagged correct stays green")
        << greenRed << false << false << "C" << true << int(CodeColumn) << Green << None;
    QTest::newRow("no override: flagged type without colour turns red")
        << greenRed << false << false << "NR" << true << int(CodeColumn) << Red << None;
    QTest::newRow("no override: unflagged type without colour") << greenRed << false << false
                                                                << "NR" << false
                                                                << int(CodeColumn) << None << None;
    QTest::newRow("override: flagged correct turns red")
        << greenRed << false << true << "C" << true << int(TimeColumn) << Red << None;
    QTest::newRow("override: unflagged correct stays green")
        << greenRed << false << true << "C" << false << int(TimeColumn) << Green << None;
    QTest::newRow("override without flagged colour: no colour")
        << Colors(Green, None, None) << false << true << "C" << true << int(CodeColumn) << None
        << None;
    QTest::newRow("unknown code never coloured") << greenRed << true << true << "X" << true
                                                 << int(CodeColumn) << None << None;
    QTest::newRow("empty code never coloured") << greenRed << true << false << "" << true
                                               << int(NameColumn) << None << None;
    QTest::newRow("codes are case-sensitive") << greenRed << false << false << "c" << false
                                              << int(CodeColumn) << None << None;
    QTest::newRow("black gives white text") << Colors(Black, None, None) << false << false << "C"
                                            << false << int(CodeColumn) << Black << White;
    QTest::newRow("white keeps the default text")
        << Colors(White, None, None) << false << false << "C" << false << int(CodeColumn)
        << White << None;
    QTest::newRow("translucent black keeps the default text")
        << Colors(QColor(0, 0, 0, 128), None, None) << false << false << "C" << false
        << int(CodeColumn) << QColor(0, 0, 0, 128) << None;
    QTest::newRow("black flagged colour gives white text")
        << Colors(Green, None, Black) << true << true << "C" << true << int(NameColumn) << Black
        << White;
    QTest::newRow("incorrect row") << Colors(Green, Red, None) << false << false << "E" << false
                                   << int(CodeColumn) << Red << None;
}

void RowColorsModelTest::background()
{
    QFETCH(ColorList, colors);
    QFETCH(bool, entireRow);
    QFETCH(bool, override);
    QFETCH(QString, code);
    QFETCH(bool, flagged);
    QFETCH(int, column);
    QFETCH(QColor, background);
    QFETCH(QColor, text);

    MainModel model;
    FillModel(model, Titles, {{"other", "C", "400"}, {"trial", code, "500"}});
    model.SetRowColors(colors);
    model.ChangeColorOption(entireRow, override);
    model.SetRowFlag(1, flagged);
    const QModelIndex cell = model.index(1, column);
    QCOMPARE(cell.data(Qt::BackgroundRole).value<QColor>(), background);
    QCOMPARE(cell.data(Qt::BackgroundRole).isValid(), background.isValid());
    QCOMPARE(cell.data(Qt::ForegroundRole).value<QColor>(), text);
    QCOMPARE(cell.data(Qt::ForegroundRole).isValid(), text.isValid());
}

void RowColorsModelTest::noColorsWithoutBothColumns_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("no error code") << QStringList{"Name", "Code", "Reaction\nTime"};
    QTest::newRow("no reaction time") << QStringList{"Name", "Error\nCode", "Time"};
}

void RowColorsModelTest::noColorsWithoutBothColumns()
{
    QFETCH(QStringList, titles);
    MainModel model;
    FillModel(model, titles, {{"n", "C", "400"}});
    model.SetRowColors(Colors(Green, Red, Red));
    model.SetRowFlag(0, true);
    for (bool entireRow : {false, true}) {
        model.ChangeColorOption(entireRow, true);
        for (int column = 0; column < model.columnCount(); ++column) {
            QVERIFY(!model.index(0, column).data(Qt::BackgroundRole).isValid());
            QVERIFY(!model.index(0, column).data(Qt::ForegroundRole).isValid());
        }
    }
}

void RowColorsModelTest::changesAnnounceEveryCell()
{
    MainModel model;
    FillModel(model, Titles, {{"a", "C", "1"}, {"b", "E", "2"}});
    QSignalSpy cells(&model, &QAbstractItemModel::dataChanged);
    model.ChangeRowColor(CorrectRow, Green);
    model.ChangeColorOption(true, false);
    model.ChangeRowColor(-1, Red);
    QCOMPARE(cells.count(), 2);
    for (const QList<QVariant> &change : cells) {
        QCOMPARE(change[0].toModelIndex(), model.index(0, 0));
        QCOMPARE(change[1].toModelIndex(), model.index(1, 3));
    }
    QCOMPARE(model.RowColors(), Colors(Green, None, None));
    QVERIFY(model.ColorEntireRow());

    cells.clear();
    model.SetRowColors(Colors(Red, Red, Red));
    model.SetColorEntireRow(false);
    QCOMPARE(cells.count(), 0);
    QVERIFY(!model.ColorEntireRow());
    QCOMPARE(model.index(0, NameColumn).data(Qt::BackgroundRole).isValid(), false);
}

void RowColorsModelTest::hiddenRowsKeepTheirOwnColor()
{
    MainModel model;
    FillModel(model, Titles, {{"a", "C", "1"}, {"b", "E", "2"}, {"c", "C", "3"}});
    model.SetRowColors(Colors(Green, Red, None));
    model.HideRows({0});
    QCOMPARE(model.index(0, CodeColumn).data(Qt::BackgroundRole).value<QColor>(), Red);
    QCOMPARE(model.index(1, CodeColumn).data(Qt::BackgroundRole).value<QColor>(), Green);
}

QTEST_MAIN(RowColorsModelTest)
#include "tst_rowcolors_model.moc"
