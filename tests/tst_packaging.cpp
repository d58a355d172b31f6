// The desktop integration files: result files are told apart from other text
// files by their content, and the desktop entry names the MIME type and the
// icon that the package installs.

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString appId = QStringLiteral("com.tavrin.Tabulo");
const QString resultType = QStringLiteral("text/x-quorvex-results");

QString Packaging(const QString &name)
{
    return QStringLiteral(TABULO_SOURCE_DIR "/packaging/") + name;
}

} // namespace

class PackagingTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir data;

private Q_SLOTS:
    // A MIME database of the system's types and ours, compiled as the
    // package's installation compiles it.
    void initTestCase()
    {
        QVERIFY(QDir(data.path()).mkpath(QStringLiteral("mime/packages")));
        QVERIFY(QFile::copy(Packaging(appId + QStringLiteral(".mime.xml")),
                            data.filePath(QStringLiteral("mime/packages/") + appId + QStringLiteral(".xml"))));
        QProcess update;
        update.start(QStringLiteral("update-mime-database"), {data.filePath(QStringLiteral("mime"))});
        if (!update.waitForStarted())
            QSKIP("update-mime-database (shared-mime-info) is not installed");
        QVERIFY(update.waitForFinished());
        QCOMPARE(update.exitCode(), 0);
        qputenv("XDG_DATA_DIRS", QFile::encodeName(data.path() + QStringLiteral(":/usr/share")));
        QVERIFY(QMimeDatabase().mimeTypeForName(resultType).isValid());
    }

    void resultFilesAreKnownByTheirFirstLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("type");
        QTest::newRow("keyed header")
            << "p1.txt" << QByteArray(".Experiment Name\tStroop\n.Date\t2023-03-02\n.\n\n") << resultType;
        QTest::newRow("keyed header, CR LF")
            << "p1.txt" << QByteArray(".Experiment Name\tStroop\r\n.\r\n\r\n") << resultType;
        QTest::newRow("keyed header after a UTF-8 byte-order mark")
            << "p1.txt" << QByteArray("\xef\xbb\xbf.Experiment Name\tStroop\n") << resultType;
        QTest::newRow("another file name")
            << "p1.dat" << QByteArray(".Experiment Name\tStroop\n") << resultType;
        QTest::newRow("another text file")
            << "notes.txt" << QByteArray("Experiment Name\tStroop\n") << "text/plain";
        QTest::newRow("a key without its TAB")
            << "notes.txt" << QByteArray(".Experiment Name Stroop\n") << "text/plain";
        QTest::newRow("an empty text file") << "empty.txt" << QByteArray() << "text/plain";
    }
    void resultFilesAreKnownByTheirFirstLine()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, type);
        QTemporaryDir dir;
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        const QMimeType found = QMimeDatabase().mimeTypeForFile(file.fileName());
        QCOMPARE(found.name(), type);
        if (type == resultType)
            QVERIFY(found.inherits(QStringLiteral("text/plain")));
    }

    // The older layout begins with free text: such files stay text/plain.
    void examplesOfTheKeyedLayoutAreResultFiles()
    {
        for (const QString &name : {"lexical_P01.txt", "lexical_P02.txt", "stroop_P01.txt"}) {
            const QString path = QStringLiteral(TABULO_SOURCE_DIR "/examples/") + name;
            QCOMPARE(QMimeDatabase().mimeTypeForFile(path).name(), resultType);
        }
        QCOMPARE(QMimeDatabase()
                     .mimeTypeForFile(QStringLiteral(TABULO_SOURCE_DIR "/examples/lexical_P03.txt"))
                     .name(),
                 QStringLiteral("text/plain"));
    }

    void desktopEntryNamesWhatThePackageInstalls()
    {
        QFile entry(Packaging(appId + QStringLiteral(".desktop")));
        QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'));
        QVERIFY(lines.contains(QStringLiteral("Exec=tabulo %F")));
        QVERIFY(lines.contains(QStringLiteral("Icon=") + appId));
        QVERIFY(lines.contains(QStringLiteral("MimeType=") + resultType + QLatin1Char(';')));
        QVERIFY(QFile::exists(Packaging(QStringLiteral("icons/hicolor/scalable/apps/") + appId +
                                        QStringLiteral(".svg"))));
    }
};

QTEST_MAIN(PackagingTest)
#include "tst_packaging.moc"
