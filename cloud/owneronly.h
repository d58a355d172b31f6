#ifndef OWNERONLY_H
#define OWNERONLY_H

#include <QString>

// The program's own files under the home folder (downloaded participant data,
// settings.ini with its API key) are for their owner alone: files at most
// 0600, folders at most 0700. Only the rights of group and others are taken
// away, so a stricter mode that a file already has is kept.
namespace OwnerOnly {

// For an open file descriptor.
void RestrictFile(int descriptor);
// For a file or folder by path; nothing happens when it does not exist.
void Restrict(const QString &path);
// Creates `folder` with its missing parents (as QDir::mkpath) and restricts
// it; true when it exists afterwards.
bool MakeFolder(const QString &folder);

} // namespace OwnerOnly

#endif
