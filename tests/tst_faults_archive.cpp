// Faults of result archives: whatever the archive holds, extraction returns,
// writes only inside the destination and never more than an entry claims.

#include "cloud/unzip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <minizip/zip.h>

namespace {

struct Entry
{
    QByteArray name;
    QByteArray content;
    int method; // 0 stored, Z_DEFLATED
};
using Entries = QVector<Entry>;

const Entries Plain = {{"P01.txt", "Participant\tBlock\nName\tName\nP01\tB1\n", Z_DEFLATED},
                       {"P02.txt", QByteArray(20000, 'x'), 0},
                       {"P03.txt", QByteArray(20000, 'y'), Z_DEFLATED}};

QByteArray WriteArchive(const QString &path, const Entries &entries)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return QByteArray();
    for (const Entry &entry : entries) {
        zip_fileinfo info{};
        zipOpenNewFileInZip64(zip, entry.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                              entry.method, entry.method ? Z_DEFAULT_COMPRESSION : 0, 0);
        zipWriteInFileInZip(zip, entry.content.constData(), unsigned(entry.content.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Put32(QByteArray &bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xff);
}

// Offsets of a field in the local header (first entry) and in the central
// directory record of the first entry, so that both agree.
void PatchFirstEntry(QByteArray &bytes, int localOffset, int centralOffset, quint32 value)
{
    Put32(bytes, localOffset, value);
    Put32(bytes, bytes.indexOf("PK\x01\x02") + centralOffset, value);
}

} // namespace

Q_DECLARE_METATYPE(Entries)

class FaultsArchiveTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hostileArchive_data();
    void hostileArchive();

private:
    QByteArray Archive(const Entries &entries);
    QTemporaryDir scratch;
};

QByteArray FaultsArchiveTest::Archive(const Entries &entries)
{
    return WriteArchive(scratch.filePath(QStringLiteral("build.zip")), entries);
}

void FaultsArchiveTest::hostileArchive_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QStringList>("allowed"); // names that may appear in the destination
    QTest::addColumn<qint64>("largest");      // no extracted file may be larger

    const QStringList plainNames{"P01.txt", "P02.txt", "P03.txt"};
    const QByteArray plain = Archive(Plain);
    for (int cut : {4, 30, 100, 5000, 20100, int(plain.size()) - 40, int(plain.size()) - 1})
        QTest::newRow(qPrintable(QStringLiteral("truncated to %1 bytes").arg(cut)))
            << plain.left(cut) << plainNames << qint64(20000);

    QByteArray badCrc = Archive({{"P01.txt", "Participant\tBlock\n", 0}});
    PatchFirstEntry(badCrc, 14, 16, 0x12345678);
    QTest::newRow("bad CRC") << badCrc << QStringList{"P01.txt"} << qint64(20000);

    QByteArray flipped = plain;
    flipped[60] = char(flipped[60] ^ 0x5a);
    QTest::newRow("damaged deflated data") << flipped << plainNames << qint64(20000);

    QTest::newRow("names leading out or absolute")
        << Archive({{"../up.txt", "a", 0},
                    {"..\\up.txt", "b", 0},
                    {"sub/../../up.txt", "c", Z_DEFLATED},
                    {"/abs.txt", "d", 0},
                    {"//abs2.txt", "e", 0},
                    {"..", "f", 0},
                    {"inside.txt", "g", 0}})
        << QStringList{"abs.txt", "abs2.txt", "inside.txt"} << qint64(1);

    QTest::newRow("a name of 300 bytes")
        << Archive({{QByteArray(296, 'n') + ".txt", "long", 0}, {"short.txt", "kept", 0}})
        << QStringList{"short.txt"} << qint64(4);

    QTest::newRow("a folder name with data")
        << Archive({{"folder/", "data behind a folder name", 0}}) << QStringList() << qint64(0);

    // The header claims 10 bytes; the data hold 1 MB.
    const QByteArray bulk(1024 * 1024, 'z');
    QByteArray oversizedStored = Archive({{"big.txt", bulk, 0}});
    PatchFirstEntry(oversizedStored, 22, 24, 10);
    QTest::newRow("stored entry larger than claimed")
        << oversizedStored << QStringList{"big.txt"} << qint64(10);
    QByteArray oversizedDeflated = Archive({{"big.txt", bulk, Z_DEFLATED}});
    PatchFirstEntry(oversizedDeflated, 22, 24, 10);
    QTest::newRow("deflated entry larger than claimed")
        << oversizedDeflated << QStringList{"big.txt"} << qint64(10);
    QByteArray shortCompressed = Archive({{"big.txt", bulk, Z_DEFLATED}});
    PatchFirstEntry(shortCompressed, 18, 20, 16);
    QTest::newRow("compressed size claimed too small")
        << shortCompressed << QStringList{"big.txt"} << qint64(bulk.size());

    QByteArray manyEntries = Archive({{"one.txt", "1", 0}});
    const int end = manyEntries.lastIndexOf("PK\x05\x06");
    manyEntries[end + 8] = manyEntries[end + 10] = char(0xff);
    manyEntries[end + 9] = manyEntries[end + 11] = char(0xff);
    QTest::newRow("end record claims 65535 entries")
        << manyEntries << QStringList{"one.txt"} << qint64(1);

    QTest::newRow("not an archive") << QByteArray(4096, '\0') << QStringList() << qint64(0);
}

void FaultsArchiveTest::hostileArchive()
{
    QFETCH(QByteArray, archive);
    QFETCH(QStringList, allowed);
    QFETCH(qint64, largest);
    QTemporaryDir root;
    const QString archivePath = root.filePath(QStringLiteral("data.zip"));
    QFile file(archivePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(archive), qint64(archive.size()));
    file.close();
    const QString destination = root.filePath(QStringLiteral("extract/data"));
    QVERIFY(QDir().mkpath(destination));

    UnzipAll(QFile::encodeName(archivePath), QFile::encodeName(destination + QLatin1Char('/')));

    QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(root.path()).relativeFilePath(path);
        if (name == QLatin1String("data.zip") || name == QLatin1String("extract")
            || name == QLatin1String("extract/data"))
            continue;
        QVERIFY2(name.startsWith(QLatin1String("extract/data/")), qPrintable(name + " is outside"));
        const QString inside = name.mid(13);
        QVERIFY2(allowed.contains(inside), qPrintable(inside + " was not to be written"));
        QVERIFY2(QFileInfo(path).size() <= largest, qPrintable(inside + " is larger than claimed"));
    }
}

QTEST_GUILESS_MAIN(FaultsArchiveTest)
#include "tst_faults_archive.moc"
