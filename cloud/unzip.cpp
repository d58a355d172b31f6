#include "cloud/unzip.h"

#include "cloud/owneronly.h"

#include <QFile>
#include <QLocale>

#include <minizip/unzip.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const unsigned NameBufferSize = 256;
const unsigned CopyBufferSize = 8192;

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// True when ".." stands between separators or at either end of the name.
bool HasParentComponent(const char *name)
{
    for (const char *start = name; *start;) {
        const char *end = start;
        while (*end && !IsSeparator(*end))
            ++end;
        if (end - start == 2 && start[0] == '.' && start[1] == '.')
            return true;
        start = *end ? end + 1 : end;
    }
    return false;
}

// Directory entries, names that would leave the destination, and names too long
// for the name buffer (never read beyond it) are not extracted.
bool IsSkipped(const unz_file_info64 &info, const char *name)
{
    if (info.size_filename >= NameBufferSize)
        return true;
    const size_t length = std::strlen(name);
    if (info.uncompressed_size == 0 && length > 0 && name[length - 1] == '/')
        return true;
    return HasParentComponent(name);
}

bool ReadEntryInfo(unzFile archive, unz_file_info64 &info, char (&name)[NameBufferSize])
{
    return unzGetCurrentFileInfo64(archive, &info, name, NameBufferSize, nullptr, 0, nullptr, 0)
        == UNZ_OK;
}

QString DataSize(quint64 bytes)
{
    return QLocale::c().formattedDataSize(qint64(qMin<quint64>(bytes, quint64(INT64_MAX))));
}

QString SystemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The declared sizes of the entries that extraction would write, added up
// without overflow; it stops at an entry it cannot read, as extraction does.
quint64 DeclaredTotal(unzFile archive)
{
    quint64 total = 0;
    for (;;) {
        unz_file_info64 info;
        char name[NameBufferSize];
        if (!ReadEntryInfo(archive, info, name))
            return total;
        if (!IsSkipped(info, name))
            total = info.uncompressed_size > UINT64_MAX - total ? UINT64_MAX
                                                                : total + info.uncompressed_size;
        if (unzGoToNextFile(archive) != UNZ_OK)
            return total;
    }
}

// Free bytes of the folder that `prefix` names entries in; UINT64_MAX when
// that cannot be told (the entries then find no folder either).
quint64 FreeSpace(const QByteArray &prefix)
{
    const int slash = prefix.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : prefix.left(slash + 1);
    struct statvfs disk;
    if (statvfs(folder.constData(), &disk) != 0)
        return UINT64_MAX;
    return quint64(disk.f_bavail) * quint64(disk.f_frsize);
}

// Empty when the archive's declared data fit the limit and the disk.
QString SizeRefusal(unzFile archive, const QByteArray &prefix, quint64 sizeLimit)
{
    const quint64 total = DeclaredTotal(archive);
    if (total > sizeLimit)
        return QStringLiteral("The archive holds %1 of data, more than the limit of %2.")
            .arg(DataSize(total), DataSize(sizeLimit));
    const quint64 free = FreeSpace(prefix);
    if (total > free)
        return QStringLiteral("The archive holds %1 of data, but only %2 are free on the disk.")
            .arg(DataSize(total), DataSize(free));
    return QString();
}

// An output that cannot be opened because its name has no place in the
// destination (a missing folder, a folder of that name) is dropped quietly;
// any other refusal is the system's and stops extraction.
bool NameHasNoPlace(int error)
{
    return error == ENOENT || error == ENOTDIR || error == EISDIR || error == ENAMETOOLONG
        || error == EINVAL || error == EILSEQ;
}

bool WriteAll(int output, const char *bytes, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(output, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

enum class Copy { Done, ReadError, Refused };

// Copies the open entry to `output` (or drops its data when there is none,
// -1), never more than `declared` bytes.
Copy CopyEntry(unzFile archive, int output, quint64 declared, const QString &name, QString &problem)
{
    char buffer[CopyBufferSize];
    quint64 copied = 0;
    int read = 0;
    while ((read = unzReadCurrentFile(archive, buffer, CopyBufferSize)) > 0) {
        copied += quint64(read);
        if (copied > declared) {
            problem = QStringLiteral("%1 holds more data than the archive declares.").arg(name);
            return Copy::Refused;
        }
        if (output >= 0 && !WriteAll(output, buffer, size_t(read))) {
            problem = QStringLiteral("%1 could not be written: %2").arg(name, SystemReason());
            return Copy::Refused;
        }
    }
    return read == 0 ? Copy::Done : Copy::ReadError;
}

// The current entry, opened, into its output file. False when extraction
// must stop: a read error (no problem) or a refusal (problem set, the partly
// written file removed).
bool ExtractEntry(unzFile archive, const unz_file_info64 &info, const QByteArray &outputPath,
                  const QString &name, QString &problem)
{
    // No folders are created: an entry whose folder is missing is read and dropped.
    const int output = ::open(outputPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (output < 0 && !NameHasNoPlace(errno)) {
        problem = QStringLiteral("%1 could not be created: %2").arg(name, SystemReason());
        return false;
    }
    if (output >= 0)
        OwnerOnly::RestrictFile(output);
    const Copy copy = CopyEntry(archive, output, info.uncompressed_size, name, problem);
    unzCloseCurrentFile(archive);
    if (output < 0)
        return copy == Copy::Done;
    if (::close(output) != 0 && copy == Copy::Done) {
        problem = QStringLiteral("%1 could not be written: %2").arg(name, SystemReason());
        ::unlink(outputPath.constData());
        return false;
    }
    if (copy == Copy::Refused)
        ::unlink(outputPath.constData());
    return copy == Copy::Done;
}

// Every entry from the first on; false when one could not be read or the
// destination refused it (`problem` set).
bool ExtractEntries(unzFile archive, const QByteArray &destinationPrefix, QString &problem)
{
    if (unzGoToFirstFile(archive) != UNZ_OK)
        return false;
    for (;;) {
        unz_file_info64 info;
        char name[NameBufferSize];
        if (!ReadEntryInfo(archive, info, name))
            return false;
        if (!IsSkipped(info, name)) {
            if (unzOpenCurrentFile(archive) != UNZ_OK)
                return false;
            const QByteArray outputPath = destinationPrefix + static_cast<const char *>(name);
            if (!ExtractEntry(archive, info, outputPath, QFile::decodeName(name), problem))
                return false;
        }
        if (unzGoToNextFile(archive) != UNZ_OK)
            return true;
    }
}

} // namespace

bool UnzipAll(const QByteArray &archivePath, const QByteArray &destinationPrefix,
              quint64 sizeLimit, QString *problem)
{
    unzFile archive = unzOpen64(archivePath.constData());
    if (!archive) {
        std::printf("Could not open %s for unzipping\n", archivePath.constData());
        return false;
    }
    QString refusal = SizeRefusal(archive, destinationPrefix, sizeLimit);
    const bool complete = refusal.isEmpty() && ExtractEntries(archive, destinationPrefix, refusal);
    unzClose(archive);
    if (problem)
        *problem = refusal;
    return complete;
}
