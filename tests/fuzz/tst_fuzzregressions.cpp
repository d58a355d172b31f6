#include "fuzzentries.h"


#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

const QString FuzzDir = QStringLiteral(TABULO_FUZZ_DIR);

struct Target
{
    const char *name;
    FuzzEntry entry;
};

const Target Targets[] = {
    {"datafile", FuzzDataFile},
    {"unzip", FuzzUnzip},
    {"cloudanswer", FuzzCloudAnswer},
    {"window", FuzzWindow},
    {"steps", FuzzSteps},
};

} // namespace

Q_DECLARE_METATYPE(FuzzEntry)

// Feeds the seed inputs and every input that once made a fuzz target fail
// through the target's entry function, so that a fixed fault stays fixed in
// every build, with or without sanitizers.
class FuzzRegressionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keptInputs_data();
    void keptInputs();
};

void FuzzRegressionsTest::keptInputs_data()
{
    QTest::addColumn<FuzzEntry>("entry");
    QTest::addColumn<QString>("path");
    for (const Target &target : Targets) {
        for (const QString kind : {QStringLiteral("corpus"), QStringLiteral("regressions")}) {
            const QDir dir(FuzzDir + QLatin1Char('/') + kind + QLatin1Char('/') + QLatin1String(target.name));
            for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
                const QString row = kind + QLatin1Char('/') + QLatin1String(target.name) + QLatin1Char('/') + name;
                QTest::newRow(row.toUtf8().constData()) << target.entry << dir.filePath(name);
            }
        }
    }
}

void FuzzRegressionsTest::keptInputs()
{
    QFETCH(FuzzEntry, entry);
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray input = file.readAll();
    QCOMPARE(entry(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size())), 0);
}

QTEST_MAIN(FuzzRegressionsTest)
#include "tst_fuzzregressions.moc"
