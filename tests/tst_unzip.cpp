#include "capturedoutput.h"
#include "cloud/unzip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <minizip/zip.h>


namespace {

using Entries = QVector<QPair<QByteArray, QByteArray>>; // name, content
using Files = QMap<QString, QByteArray>;                 // path below the destination, content

// Writes a ZIP archive of deflated entries, in order, with minizip's writer.
bool WriteArchive(const QString &path, const Entries &entries)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool written = true;
    for (const auto &entry : entries) {
        zip_fileinfo info{};
        written = written
            && zipOpenNewFileInZip64(zip, entry.first.constData(), &info, nullptr, 0, nullptr, 0,
                                     nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0) == ZIP_OK
            && zipWriteInFileInZip(zip, entry.second.constData(), unsigned(entry.second.size())) == ZIP_OK
            && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && written;
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Every file below `folder`, by its path relative to it.
Files FilesBelow(const QString &folder)
{
    Files files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), ReadAll(path));
    }
    return files;
}

} // namespace

Q_DECLARE_METATYPE(Entries)
Q_DECLARE_METATYPE(Files)

class UnzipTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void extract_data();
    void extract();
    void extractTwice();
    void overwritesAndKeepsOtherFiles();
    void prefixWithoutSeparator();
    void unreadableArchive_data();
    void unreadableArchive();
    void corruptEntry();

private:
    QString Archive() const { return work->filePath(QStringLiteral("archive.zip")); }
    QString Destination() const { return work->filePath(QStringLiteral("dest")) + QLatin1Char('/'); }
    bool Unzip(const QString &prefix) const
    {
        return UnzipAll(QFile::encodeName(Archive()), QFile::encodeName(prefix));
    }

    QScopedPointer<QTemporaryDir> work;
};

void UnzipTest::init()
{
    work.reset(new QTemporaryDir);
    QVERIFY(work->isValid());
    QVERIFY(QDir().mkpath(Destination()));
}

void UnzipTest::extract_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<Files>("expected");

    QTest::newRow("files around a directory entry")
        << QStringList() << Entries{{"a.txt", "alpha"}, {"sub/", ""}, {"b.txt", "beta"}}
        << Files{{"a.txt", "alpha"}, {"b.txt", "beta"}};
    QTest::newRow("last entry is a directory")
        << QStringList() << Entries{{"a.txt", "alpha"}, {"sub/", ""}} << Files{{"a.txt", "alpha"}};
    QTest::newRow("entry in a folder that does not exist")
        << QStringList() << Entries{{"sub/c.txt", "gamma"}} << Files();
    QTest::newRow("entry in a folder that exists")
        << QStringList{"sub"} << Entries{{"sub/c.txt", "gamma"}} << Files{{"sub/c.txt", "gamma"}};
    QTest::newRow("names leading out of the destination")
        << QStringList{"sub"}
        << Entries{{"../x.txt", "x"}, {"sub/../../y.txt", "y"}, {"..\\z.txt", "z"}, {"sub/..", "s"},
                   {"a.txt", "alpha"}}
        << Files{{"a.txt", "alpha"}};
    QTest::newRow("two dots inside names")
        << QStringList() << Entries{{"a..b.txt", "1"}, {"..hidden", "2"}, {"end..", "3"}}
        << Files{{"a..b.txt", "1"}, {"..hidden", "2"}, {"end..", "3"}};
    QTest::newRow("empty file entry") << QStringList() << Entries{{"empty.txt", ""}}
                                      << Files{{"empty.txt", ""}};
    const QByteArray longest(255, 'n');
    QTest::newRow("name of 255 bytes") << QStringList() << Entries{{longest, "fits"}}
                                       << Files{{QString::fromLatin1(longest), "fits"}};
    // Cut to the 255 bytes of the name buffer this would be "<folder>/bbb...".
    const QByteArray folder(200, 'a');
    QTest::newRow("name of 300 bytes is skipped")
        << QStringList{QString::fromLatin1(folder)}
        << Entries{{folder + '/' + QByteArray(99, 'b'), "too long"}, {"after.txt", "after"}}
        << Files{{"after.txt", "after"}};
    QByteArray large(200000, Qt::Uninitialized);
    for (char &c : large)
        c = char(QRandomGenerator::global()->bounded(256));
    QTest::newRow("entry larger than the copy buffer")
        << QStringList() << Entries{{"large.bin", large}} << Files{{"large.bin", large}};
}

void UnzipTest::extract()
{
    QFETCH(QStringList, folders);
    QFETCH(Entries, entries);
    QFETCH(Files, expected);
    for (const QString &folder : folders)
        QVERIFY(QDir(Destination()).mkpath(folder));
    QVERIFY(WriteArchive(Archive(), entries));

    QVERIFY(Unzip(Destination()));
    QCOMPARE(FilesBelow(Destination()), expected);
    QCOMPARE(QDir(work->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList({"archive.zip", "dest"}));
}

void UnzipTest::extractTwice()
{
    QVERIFY(WriteArchive(Archive(), {{"a.txt", "alpha"}, {"b.txt", "beta"}}));
    const QByteArray archive = ReadAll(Archive());
    QVERIFY(Unzip(Destination()));
    const Files first = FilesBelow(Destination());
    QVERIFY(Unzip(Destination()));
    QCOMPARE(FilesBelow(Destination()), first);
    QCOMPARE(first, Files({{"a.txt", "alpha"}, {"b.txt", "beta"}}));
    QCOMPARE(ReadAll(Archive()), archive);
}

void UnzipTest::overwritesAndKeepsOtherFiles()
{
    QVERIFY(WriteAll(Destination() + QStringLiteral("a.txt"), "an older and longer text"));
    QVERIFY(WriteAll(Destination() + QStringLiteral("keep.txt"), "kept"));
    QVERIFY(WriteArchive(Archive(), {{"a.txt", "alpha"}}));
    QVERIFY(Unzip(Destination()));
    QCOMPARE(FilesBelow(Destination()), Files({{"a.txt", "alpha"}, {"keep.txt", "kept"}}));
}

void UnzipTest::prefixWithoutSeparator()
{
    QVERIFY(WriteArchive(Archive(), {{"a.txt", "alpha"}}));
    QVERIFY(Unzip(Destination() + QStringLiteral("out")));
    QCOMPARE(FilesBelow(Destination()), Files({{"outa.txt", "alpha"}}));
}

void UnzipTest::unreadableArchive_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("valid.zip"));
    QVERIFY(WriteArchive(path, {{"a.txt", QByteArray(5000, 'a')}, {"b.txt", "beta"}}));
    const QByteArray valid = ReadAll(path);
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("not a ZIP file") << QByteArray("Participant\tBlock\nName\tName\n") << true;
    QTest::newRow("truncated archive") << valid.left(valid.size() / 2) << true;
    QTest::newRow("end record missing") << valid.left(valid.size() - 22) << true;
}

void UnzipTest::unreadableArchive()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QFile::remove(Archive());
    if (exists)
        QVERIFY(WriteAll(Archive(), content));

    CapturedOutput capture;
    const bool result = Unzip(Destination());
    const QByteArray output = capture.Finish();
    QVERIFY(!result);
    QCOMPARE(output, "Could not open " + QFile::encodeName(Archive()) + " for unzipping\n");
    QVERIFY(FilesBelow(Destination()).isEmpty());
}

void UnzipTest::corruptEntry()
{
    QVERIFY(WriteArchive(Archive(), {{"first.txt", "intact"}, {"second.txt", QByteArray(3000, 'z')}}));
    QByteArray archive = ReadAll(Archive());
    // The second local header; its data follow the name and the extra field.
    const int header = archive.indexOf("PK\x03\x04", 4);
    QVERIFY(header > 0);
    const auto field = [&archive](int at) { return uchar(archive[at]) | uchar(archive[at + 1]) << 8; };
    const int data = header + 30 + field(header + 26) + field(header + 28);
    archive[data] = char(0xFF); // a deflate block of the reserved type
    QVERIFY(WriteAll(Archive(), archive));

    QVERIFY(!Unzip(Destination()));
    QCOMPARE(ReadAll(Destination() + QStringLiteral("first.txt")), QByteArray("intact"));
}

QTEST_GUILESS_MAIN(UnzipTest)
#include "tst_unzip.moc"
