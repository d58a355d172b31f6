#include "cloud/owneronly.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

const mode_t FileMode = 0600;
const mode_t FolderMode = 0700;

mode_t Restricted(const struct stat &info)
{
    return info.st_mode & (S_ISDIR(info.st_mode) ? FolderMode : FileMode);
}

} // namespace

namespace OwnerOnly {

mode_t ReplacementMode(const QString &path)
{
    struct stat info;
    return stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode)
        ? Restricted(info)
        : FileMode;
}

void SetMode(int descriptor, mode_t mode)
{
    fchmod(descriptor, mode);
}

void SetMode(const QString &path, mode_t mode)
{
    chmod(QFile::encodeName(path).constData(), mode);
}

void RestrictFile(int descriptor)
{
    struct stat info;
    if (fstat(descriptor, &info) == 0 && Restricted(info) != (info.st_mode & 07777))
        fchmod(descriptor, Restricted(info));
}

bool MakeFolder(const QString &folder)
{
    const bool made = QDir().mkpath(folder);
    const QByteArray name = QFile::encodeName(folder);
    struct stat info;
    if (lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && Restricted(info) != (info.st_mode & 07777))
        chmod(name.constData(), Restricted(info));
    return made;
}

} // namespace OwnerOnly
