#include "rawtable/mainmodel.h"
#include "support/modelrows.h"

#include <QBuffer>
#include <QTextStream>
#include <QtTest>

using IntList = QVector<int>;
Q_DECLARE_METATYPE(MergeRows)

namespace {

QString Written(const MainModel &model, MergeRows rows, bool includeHidden, bool transpose)
{
    QString text;
    QTextStream stream(&text);
    model.WriteMergedRows(stream, rows, includeHidden, transpose);
    stream.flush();
    return text;
}

QStringList TitleLines(const QStringList &titles)
{
    MainModel model;
    FillModel(model, titles, {});
    return Written(model, AllRows, false, false).split('\n');
}

// Ten rows "t0" ... "t9"; rows 3 and 6 flagged, rows 2 and 6 hidden.
void FillTenRows(MainModel &model)
{
    QList<QStringList> rows;
    for (int i = 0; i < 10; ++i)
        rows << QStringList{QString("t%1").arg(i), QString::number(100 * i)};
    FillModel(model, {"Trial\nName", "Reaction\nTime"}, rows);
    model.SetRowFlag(3, true);
    model.SetRowFlag(6, true);
    model.HideRows({6, 2});
}

} // namespace

class MergedRowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void titleLines_data();
    void titleLines();
    void rows_data();
    void rows();
    void rowsEndWithTab();
    void transposed();
    void transposedWithoutRows();
    void textDeviceWritesPlatformLineEnds();
    void longCellsArriveWhole_data();
    void longCellsArriveWhole();
};

void MergedRowsTest::titleLines_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");
    QTest::newRow("block, time, trial variable, key")
        << QStringList{"Block\nName", "Reaction\nTime", "Stimulus\n(Trial Variable)", "Key"}
        << "Block\tReaction\tStimulus\t" << "Name\tTime\t(Trial Variable)\tKey";
    QTest::newRow("single word after the reaction time")
        << QStringList{"Reaction\nTime", "Extra"} << "Reaction\t" << "Time\tExtra";
    QTest::newRow("single word before the reaction time")
        << QStringList{"Subject", "Reaction\nTime"} << "Subject\tReaction" << "\tTime";
    QTest::newRow("two-line title after the reaction time")
        << QStringList{"Reaction\nTime", "Response\nCode"} << "Reaction\tResponse"
        << "Time\tCode";
    QTest::newRow("three-line title after the reaction time")
        << QStringList{"Reaction\nTime", "A\nB\nC"} << "Reaction\tA" << "Time\tB";
    QTest::newRow("key before the reaction time")
        << QStringList{"Key", "Reaction\nTime"} << "\tReaction" << "Key\tTime";
    QTest::newRow("no reaction time") << QStringList{"Trial\nName", "Extra"} << "Trial\tExtra"
                                      << "Name\t";
    QTest::newRow("single-word trial variable after the reaction time")
        << QStringList{"Reaction\nTime", "(Trial Variable)"} << "Reaction\t(Trial Variable)"
        << "Time\t";
}

void MergedRowsTest::titleLines()
{
    QFETCH(QStringList, titles);
    QFETCH(QString, upper);
    QFETCH(QString, lower);
    QCOMPARE(TitleLines(titles), (QStringList{upper, lower, ""}));
}

void MergedRowsTest::rows_data()
{
    QTest::addColumn<MergeRows>("selection");
    QTest::addColumn<bool>("includeHidden");
    QTest::addColumn<IntList>("written");
    QTest::newRow("all shown rows") << AllRows << false << IntList{0, 1, 3, 4, 5, 7, 8, 9};
    QTest::newRow("all rows with hidden ones")
        << AllRows << true << IntList{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("flagged, hidden flagged row left out") << FlaggedOnly << false << IntList{3};
    QTest::newRow("flagged with hidden rows") << FlaggedOnly << true << IntList{3, 6};
    QTest::newRow("unflagged") << UnflaggedOnly << false << IntList{0, 1, 4, 5, 7, 8, 9};
    QTest::newRow("unflagged with hidden rows")
        << UnflaggedOnly << true << IntList{0, 1, 2, 4, 5, 7, 8, 9};
}

void MergedRowsTest::rows()
{
    QFETCH(MergeRows, selection);
    QFETCH(bool, includeHidden);
    QFETCH(IntList, written);
    MainModel model;
    FillTenRows(model);
    QString expected = "Trial\tReaction\nName\tTime\n";
    for (int row : written)
        expected += QString("t%1\t%2\t\n").arg(row).arg(100 * row);
    QCOMPARE(Written(model, selection, includeHidden, false), expected);
}

void MergedRowsTest::rowsEndWithTab()
{
    MainModel model;
    FillModel(model, {"Name", "Reaction\nTime", "Empty"}, {{"a", "1", ""}, {"", "", ""}});
    QCOMPARE(Written(model, AllRows, false, false),
             QString("Name\tReaction\t\n\tTime\tEmpty\na\t1\t\t\n\t\t\t\n"));
}

void MergedRowsTest::transposed()
{
    MainModel model;
    FillModel(model, {"Trial\nName", "Reaction\nTime"}, {{"t1", "512"}, {"t2", "480"}, {"t3", "1"}});
    model.HideRows({1});
    QCOMPARE(Written(model, AllRows, false, true),
             QString("Trial Name\tt1\tt3\t\nReaction Time\t512\t1\t"));
}

void MergedRowsTest::transposedWithoutRows()
{
    MainModel model;
    FillModel(model, {"Trial\nName", "Reaction\nTime"}, {{"t1", "512"}});
    QCOMPARE(Written(model, FlaggedOnly, true, true), QString("Trial Name\t\nReaction Time\t"));
}

void MergedRowsTest::textDeviceWritesPlatformLineEnds()
{
    MainModel model;
    FillModel(model, {"Trial\nName"}, {{"t1"}});
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly | QIODevice::Text);
    QTextStream stream(&buffer);
    model.WriteMergedRows(stream, AllRows, false, false);
    stream.flush();
#ifdef Q_OS_WIN
    QCOMPARE(buffer.data(), QByteArray("Trial\r\nName\r\nt1\t\r\n"));
#else
    QCOMPARE(buffer.data(), QByteArray("Trial\nName\nt1\t\n"));
#endif
}

// Cells are gathered into pieces of 64 K characters; cells that end at a
// piece's edge, or are longer than a piece, are written whole and in order.
void MergedRowsTest::longCellsArriveWhole_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("transpose");
    for (bool transpose : {false, true}) {
        const char *layout = transpose ? ", transposed" : "";
        QTest::newRow(qPrintable(QStringLiteral("many short cells%1").arg(layout))) << 7 << 20000 << transpose;
        QTest::newRow(qPrintable(QStringLiteral("cells near a piece%1").arg(layout))) << 32767 << 6 << transpose;
        QTest::newRow(qPrintable(QStringLiteral("a piece exactly%1").arg(layout))) << 65536 << 3 << transpose;
        QTest::newRow(qPrintable(QStringLiteral("cells longer than a piece%1").arg(layout))) << 100000 << 3 << transpose;
    }
}

void MergedRowsTest::longCellsArriveWhole()
{
    QFETCH(int, length);
    QFETCH(int, rows);
    QFETCH(bool, transpose);
    QList<QStringList> cells;
    for (int row = 0; row < rows; ++row)
        cells << QStringList{QString(length, QChar('a' + row % 26)), QString::number(row)};
    MainModel model;
    FillModel(model, {"Trial\nName", "Reaction\nTime"}, cells);

    QString expected;
    if (transpose) {
        expected = "Trial Name\t";
        for (const QStringList &row : cells)
            expected += row[0] + '\t';
        expected += "\nReaction Time\t";
        for (const QStringList &row : cells)
            expected += row[1] + '\t';
    } else {
        expected = "Trial\tReaction\nName\tTime\n";
        for (const QStringList &row : cells)
            expected += row.join('\t') + "\t\n";
    }
    QCOMPARE(Written(model, AllRows, false, transpose), expected);
}

QTEST_MAIN(MergedRowsTest)
#include "tst_mergedrows.moc"
