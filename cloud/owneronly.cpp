#include "cloud/owneronly.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

mode_t Restricted(const struct stat &info)
{
    return info.st_mode & (S_ISDIR(info.st_mode) ? 0700 : 0600);
}

} // namespace

namespace OwnerOnly {

void RestrictFile(int descriptor)
{
    struct stat info;
    if (fstat(descriptor, &info) == 0 && Restricted(info) != (info.st_mode & 07777))
        fchmod(descriptor, Restricted(info));
}

void Restrict(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (lstat(name.constData(), &info) == 0 && !S_ISLNK(info.st_mode)
        && Restricted(info) != (info.st_mode & 07777))
        chmod(name.constData(), Restricted(info));
}

bool MakeFolder(const QString &folder)
{
    const bool made = QDir().mkpath(folder);
    Restrict(folder);
    return made;
}

} // namespace OwnerOnly
