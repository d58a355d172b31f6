#include "summary/formatnumber.h"

#include <QtTest>

class FormatNumberTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void number_data();
    void number();
};

void FormatNumberTest::number_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");

    QTest::newRow("whole count") << 3.0 << 0 << "3";
    QTest::newRow("zero count") << 0.0 << 0 << "0";
    QTest::newRow("percentage") << 75.0 << 1 << "75.00%";
    QTest::newRow("zero percentage") << 0.0 << 1 << "0.00%";
    QTest::newRow("full percentage") << 100.0 << 1 << "100.00%";
    QTest::newRow("one third in per cent") << 1.0 / 3 * 100 << 1 << "33.33%";
    QTest::newRow("two thirds in per cent") << 2.0 / 3 * 100 << 1 << "66.67%";
    QTest::newRow("mean rounded to two decimals") << 523.456 << 2 << "523.46";
    QTest::newRow("mean with one decimal padded") << 523.5 << 2 << "523.50";
    QTest::newRow("whole mean padded") << 600.0 << 2 << "600.00";
    QTest::newRow("five digits keep one decimal") << 12345.67 << 2 << "12345.70";
    QTest::newRow("six digits keep none") << 123456.7 << 2 << "123457.00";
    QTest::newRow("plain keeps decimals") << 2.5 << 0 << "2.5";
    QTest::newRow("plain drops trailing zeros") << 2.50 << 0 << "2.5";
    QTest::newRow("half a hundredth rounds up") << 0.125 << 2 << "0.13";
    QTest::newRow("below half a hundredth rounds down") << 0.124 << 2 << "0.12";
    QTest::newRow("very large value in exponent form") << 1.0e6 << 0 << "1e+06";
    QTest::newRow("minus one") << -1.0 << 0 << "-1";
    QTest::newRow("minus one with two decimals") << -1.0 << 2 << "-1.00";
    QTest::newRow("negative rounded down in magnitude") << -1.234 << 2 << "-1.23";
    QTest::newRow("negative rounded up in magnitude") << -1.236 << 2 << "-1.24";
    QTest::newRow("negative half a hundredth away from zero") << -0.125 << 2 << "-0.13";
    QTest::newRow("negative half") << -2.5 << 0 << "-2.5";
    QTest::newRow("tiny negative reads zero") << -0.004 << 0 << "0";
    QTest::newRow("tiny negative percentage reads zero") << -0.004 << 1 << "0.00%";
}

void FormatNumberTest::number()
{
    QFETCH(double, value);
    QFETCH(int, mode);
    QFETCH(QString, text);
    QCOMPARE(FormatNumber(value, mode), text);
}

QTEST_APPLESS_MAIN(FormatNumberTest)
#include "tst_formatnumber.moc"
