// Data files named on the command line open as Add Files opens them; the
// program answers --help and --version and keeps the toolkit's options.

#include "app/mainwindow.h"
#include "app/startup.h"
#include "datafile/datafile.h"
#include "ui_mainwindow.h"
#include "windowfixture.h"

#include <QCommandLineParser>
#include <QDir>
#include <QProcess>
#include <QTest>

namespace {

QStringList FilesOf(const QStringList &arguments)
{
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    parser.parse(QStringList{QStringLiteral("tabulo")} + arguments);
    return CommandLineFiles(parser);
}

struct Run
{
    int status;
    QString out;
    QString err;
};

Run RunProgram(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TABULO_EXECUTABLE), arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return {-1, QString(), QStringLiteral("did not end")};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

} // namespace

class CommandLineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pathsAreMadeAbsolute_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("paths");
        const QString here = QDir::currentPath();
        QTest::newRow("none") << QStringList() << QStringList();
        QTest::newRow("relative, in order")
            << QStringList{"b.txt", "sub/a.txt"}
            << QStringList{here + "/b.txt", here + "/sub/a.txt"};
        QTest::newRow("absolute stays") << QStringList{"/data/p1.txt"} << QStringList{"/data/p1.txt"};
        QTest::newRow("dots are resolved")
            << QStringList{"./x/../p1.txt", "/data//study/../p2.txt"}
            << QStringList{here + "/p1.txt", "/data/p2.txt"};
        QTest::newRow("a file named twice is kept once")
            << QStringList{"p1.txt", "p2.txt", "./p1.txt"}
            << QStringList{here + "/p1.txt", here + "/p2.txt"};
        QTest::newRow("after --, a name like an option")
            << QStringList{"--", "-p.txt"} << QStringList{here + "/-p.txt"};
    }
    void pathsAreMadeAbsolute()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, paths);
        QCOMPARE(FilesOf(arguments), paths);
    }

    // The names as a file manager passes them, relative to the folder the
    // program starts in, through the same check and messages as Add Files.
    void filesOpenAsAddFilesOpensThem_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QString>("message");
        QTest::newRow("two data files, the first focused")
            << QStringList{"p1.txt", "p2.txt"} << QStringList{"p1.txt", "p2.txt"} << QString();
        QTest::newRow("a foreign file")
            << QStringList{"notes.txt"} << QStringList()
            << "This file cannot be read. Please select a Quorvex data file.";
        QTest::newRow("a missing file")
            << QStringList{"gone.txt"} << QStringList()
            << "This file cannot be read. Please select a Quorvex data file.";
        QTest::newRow("one foreign among two: none opens")
            << QStringList{"p1.txt", "notes.txt"} << QStringList()
            << "One of these files cannot be read. Please select Quorvex data files.";
        QTest::newRow("the same file named twice opens once")
            << QStringList{"p1.txt", "./p1.txt"} << QStringList{"p1.txt"} << QString();
    }
    void filesOpenAsAddFilesOpensThem()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, opened);
        QFETCH(QString, message);
        WindowFixture fixture;
        fixture.WriteStudyFile(QStringLiteral("p1.txt"), QStringLiteral("Stroop"), 4);
        fixture.WriteStudyFile(QStringLiteral("p2.txt"), QStringLiteral("Stroop"), 6);
        fixture.files.Write(QStringLiteral("notes.txt"), "shopping list\nmilk\n");
        const QString start = QDir::currentPath();
        QVERIFY(QDir::setCurrent(fixture.files.Folder()));
        const QStringList paths = FilesOf(names);
        QVERIFY(QDir::setCurrent(start));

        fixture.window().OpenFiles(paths);

        QStringList shown;
        for (int i = 0; i < fixture.ui().fileNamesList->count(); ++i)
            shown.append(fixture.ui().fileNamesList->item(i)->text());
        QCOMPARE(shown, opened);
        QCOMPARE(fixture.prompts.messages.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(fixture.prompts.messages.first().text, message);
        if (!opened.isEmpty()) {
            QVERIFY(fixture.focused());
            QCOMPARE(fixture.focused()->path(), fixture.files.Path(opened.first()));
        }
    }

    void builtInIconHasEverySize()
    {
        const QIcon icon = ApplicationIcon();
        QVERIFY(!icon.isNull());
        for (int size : {16, 32, 48, 256})
            QCOMPARE(icon.pixmap(QSize(size, size)).size(), QSize(size, size));
    }

    void programAnswersHelpAndVersion_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("withDisplay");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString version = QStringLiteral("tabulo " TABULO_VERSION "\n");
        QTest::newRow("--version, no display") << QStringList{"--version"} << false << 0 << version << "";
        QTest::newRow("-v") << QStringList{"-v"} << false << 0 << version << "";
        QTest::newRow("--help, no display") << QStringList{"--help"} << false << 0 << "[FILE...]" << "";
        QTest::newRow("toolkit options stay the toolkit's")
            << QStringList{"-platform", "offscreen", "-reverse", "--version"} << true << 0 << version << "";
        QTest::newRow("unknown option")
            << QStringList{"--frobnicate"} << true << 1 << "" << "Unknown option 'frobnicate'";
    }
    void programAnswersHelpAndVersion()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, withDisplay);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (withDisplay)
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        else
            environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        const Run run = RunProgram(arguments, environment);
        QCOMPARE(run.status, status);
        if (out.endsWith(QLatin1Char('\n')))
            QCOMPARE(run.out, out);
        else
            QVERIFY2(run.out.contains(out), qPrintable(run.out));
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
    }
};

QTEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
