// Faults of result archives: whatever the archive holds, extraction returns,
// writes only inside the destination and never more than an entry claims;
// an archive too large for its limit or the disk is refused whole, and a disk
// that fills during extraction stops it with the system's reason and leaves
// no cut file.

#include "cloud/unzip.h"
#include "smalldisk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <minizip/zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Random(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// What extraction left: each file of `folder` is one of the entries, whole;
// exactly the names in `written` are there.
QString CheckExtracted(const QString &folder, const Entries &entries, const QStringList &written)
{
    QStringList found = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (found != written)
        return QStringLiteral("the destination holds %1").arg(found.join(QLatin1Char(',')));
    for (const Entry &entry : entries) {
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(entry.name);
        if (QFile::exists(path) && ReadAll(path) != entry.content)
            return QString::fromLatin1(entry.name) + QStringLiteral(" is cut");
    }
    return QString();
}

} // namespace

Q_DECLARE_METATYPE(Entries)

class FaultsArchiveTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hostileArchive_data();
    void hostileArchive();
    void sizeLimit_data();
    void sizeLimit();
    void fullDisk_data();
    void fullDisk();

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

void FaultsArchiveTest::sizeLimit_data()
{
    QTest::addColumn<quint64>("limit");
    QTest::addColumn<bool>("complete");
    QTest::newRow("declared sizes over the limit") << quint64(1200000 - 1) << false;
    QTest::newRow("declared sizes at the limit") << quint64(1200000) << true;
}

// A small archive of large declared entries (a "zip bomb") is refused whole
// when the entries add up to more than the limit.
void FaultsArchiveTest::sizeLimit()
{
    QFETCH(quint64, limit);
    QFETCH(bool, complete);
    const Entries entries{{"a.txt", QByteArray(600000, '0'), Z_DEFLATED},
                          {"b.txt", QByteArray(600000, '1'), Z_DEFLATED}};
    QTemporaryDir root;
    const QString archive = root.filePath(QStringLiteral("data.zip"));
    QVERIFY(!WriteArchive(archive, entries).isEmpty());
    QVERIFY(QFileInfo(archive).size() < 10000);
    const QString destination = root.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(destination));

    QString problem;
    QCOMPARE(UnzipAll(QFile::encodeName(archive), QFile::encodeName(destination + QLatin1Char('/')),
                      limit, &problem),
             complete);
    QCOMPARE(problem.isEmpty(), complete);
    if (!complete)
        QVERIFY2(problem.contains(QLatin1String("more than the limit")), qPrintable(problem));
    const QStringList written = complete ? QStringList{"a.txt", "b.txt"} : QStringList();
    QCOMPARE(CheckExtracted(destination, entries, written), QString());
}

void FaultsArchiveTest::fullDisk_data()
{
    QTest::addColumn<qint64>("diskSize");
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QString>("reason");
    // Each file takes a whole page of the disk: the declared sizes fit, the files do not.
    QTest::newRow("the disk fills during extraction")
        << qint64(4096)
        << Entries{{"P01.txt", Random(1000), 0}, {"P02.txt", Random(1000), Z_DEFLATED},
                   {"P03.txt", Random(1000), 0}}
        << QStringList{"P01.txt"} << QString::fromLocal8Bit(std::strerror(ENOSPC));
    QTest::newRow("declared sizes beyond the free space")
        << qint64(64 * 1024) << Entries{{"P01.txt", QByteArray(100000, 'x'), Z_DEFLATED}}
        << QStringList() << QStringLiteral("free on the disk");
}

// The destination lies on a disk that cannot take the whole archive: the
// extraction fails and says why, and what it leaves is whole.
void FaultsArchiveTest::fullDisk()
{
    QFETCH(qint64, diskSize);
    QFETCH(Entries, entries);
    QFETCH(QStringList, written);
    QFETCH(QString, reason);
    QTemporaryDir root;
    const QString archive = root.filePath(QStringLiteral("data.zip"));
    QVERIFY(!WriteArchive(archive, entries).isEmpty());
    const QString destination = root.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(destination));

    const int status = SmallDisk::Run(destination, diskSize, [&] {
        QString problem;
        const bool complete = UnzipAll(QFile::encodeName(archive),
                                       QFile::encodeName(destination + QLatin1Char('/')),
                                       DefaultExtractionLimit, &problem);
        QString fault = CheckExtracted(destination, entries, written);
        if (complete)
            fault = QStringLiteral("the extraction reports success");
        else if (!problem.contains(reason))
            fault = QStringLiteral("the problem reads \"%1\"").arg(problem);
        if (!fault.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(fault));
        return fault.isEmpty() ? 0 : 1;
    });
    if (status == SmallDisk::Unavailable)
        QSKIP("No small file system can be mounted here (needs root or user namespaces)");
    QCOMPARE(status, 0);
}

QTEST_GUILESS_MAIN(FaultsArchiveTest)
#include "tst_faults_archive.moc"
