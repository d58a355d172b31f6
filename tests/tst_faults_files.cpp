// Faults of the local disk: a data file that changes after it was validated,
// and a merged file that does not fit on the disk.

#include "app/mainwindow.h"
#include "datafile/datafile.h"
#include "datafile/validation.h"
#include "dialogs/mergedialog.h"
#include "rawtable/resources.h"
#include "windowfixture.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QByteArray ValidFile = ".Experiment Name\tVanishing\n.Date\t2026-03-01\n.\n\n"
                             "Participant\tBlock\tTrial\tError\tReaction\n"
                             "Name\tName\tName\tCode\tTime\n"
                             "P1\tB1\tT1\tC\t500\nP1\tB1\tT2\tE\t600\n";

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What became of the merged file's target, as the child that wrote it saw it.
enum MergeOutcome {
    FailureReported = 0,
    SuccessReported = 1,
    NothingReported = 2,
    SeveralMessages = 3,
};

} // namespace

class FaultsFilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { InitResources(); }
    void fileChangedAfterValidation_data();
    void fileChangedAfterValidation();
    void mergeTargetOutOfSpace_data();
    void mergeTargetOutOfSpace();
};

void FaultsFilesTest::fileChangedAfterValidation_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("removed") << QStringLiteral("remove");
    QTest::newRow("replaced by a folder") << QStringLiteral("folder");
    QTest::newRow("emptied") << QStringLiteral("empty");
    QTest::newRow("cut after the header") << QStringLiteral("header");
    QTest::newRow("cut inside title line 2") << QStringLiteral("titles");
    QTest::newRow("made unreadable") << QStringLiteral("unreadable");
}

// The file passed validation and then changed before it was loaded: the
// document has no rows, and every command on it still works.
void FaultsFilesTest::fileChangedAfterValidation()
{
    QFETCH(QString, change);
    TestFiles files;
    const QString path = files.Write(QStringLiteral("P1.txt"), ValidFile);
    QVERIFY(ValidateDataFiles({path}));

    QFile file(path);
    if (change == QLatin1String("remove")) {
        QVERIFY(file.remove());
    } else if (change == QLatin1String("folder")) {
        QVERIFY(file.remove());
        QVERIFY(QDir().mkdir(path));
    } else if (change == QLatin1String("empty")) {
        QVERIFY(file.resize(0));
    } else if (change == QLatin1String("header")) {
        QVERIFY(file.resize(ValidFile.indexOf("Participant")));
    } else if (change == QLatin1String("titles")) {
        QVERIFY(file.resize(ValidFile.indexOf("Code")));
    } else {
        QVERIFY(file.setPermissions(QFileDevice::Permissions()));
        if (file.open(QIODevice::ReadOnly))
            QSKIP("this user reads files without read permission (root)");
    }

    DataFile document(path);
    QCOMPARE(document.mainModel()->rowCount(), 0);
    QCOMPARE(document.mainModel()->AllRowCount(), 0);
    QCOMPARE(document.mainModel()->Headers().value(0), QStringLiteral("Flag"));
    QCOMPARE(document.overallSummary().TotalCount(), 0);
    QVERIFY(document.sectionModel()->Blocks().isEmpty());
    document.TakeOutRows({0});
    document.PutBackAllRows();
    QBuffer merged;
    QVERIFY(merged.open(QIODevice::WriteOnly));
    QVERIFY(document.WriteMergedData(&merged, AllRows, true, false));
    QVERIFY(merged.data().startsWith("\n{ "));
}

void FaultsFilesTest::mergeTargetOutOfSpace_data()
{
    QTest::addColumn<rlim_t>("limit");
    QTest::addColumn<bool>("transpose");
    QTest::newRow("no byte fits") << rlim_t(0) << false;
    QTest::newRow("the disk fills inside the title lines") << rlim_t(100) << false;
    QTest::newRow("the disk fills among the rows") << rlim_t(64 * 1024) << false;
    QTest::newRow("the disk fills in a transposed file") << rlim_t(64 * 1024) << true;
}

// The merge runs in a child process whose files may not grow beyond `limit`
// bytes, as on a full disk. The file that stood at the target before stays
// byte for byte as it was, the failure is reported instead of the success,
// and no partial file is left beside it.
void FaultsFilesTest::mergeTargetOutOfSpace()
{
    QFETCH(rlim_t, limit);
    QFETCH(bool, transpose);
    WindowFixture fixture;
    const QString data = fixture.WriteStudyFile(QStringLiteral("P1.txt"), QStringLiteral("Study"), 20000);
    QVERIFY(fixture.window().OpenFiles({data}));
    fixture.window().OpenMergeDialog();
    auto *dialog = fixture.window().findChild<MergeDialog *>();
    QVERIFY(dialog);
    if (transpose)
        dialog->findChild<QCheckBox *>(QStringLiteral("checkBox"))->click();
    QCOMPARE(dialog->Transpose(), transpose);
    const QString folder = fixture.files.Folder() + QStringLiteral("/out");
    QVERIFY(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/merged.txt");
    const QByteArray before = "the merged file of yesterday\n";
    QVERIFY(fixture.files.Write(QStringLiteral("out/merged.txt"), before) == target);
    fixture.prompts.saveAnswers.enqueue(target);

    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const rlimit small{limit, limit};
        std::signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &small) != 0)
            _exit(100);
        fixture.window().OutputMergedData();
        const QList<ScriptedPrompts::Message> &messages = fixture.prompts.messages;
        if (messages.isEmpty())
            _exit(NothingReported);
        if (messages.size() > 1)
            _exit(SeveralMessages);
        _exit(messages.first().text.startsWith(QLatin1String("Data successfully written to"))
                  ? SuccessReported
                  : FailureReported);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY2(WIFEXITED(status), "the merge ended the child process abnormally");
    QCOMPARE(WEXITSTATUS(status), int(FailureReported));
    QCOMPARE(ReadAll(target), before);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("merged.txt")});
}

QTEST_MAIN(FaultsFilesTest)
#include "tst_faults_files.moc"
