#ifndef OWNERONLY_H
#define OWNERONLY_H

#include <QString>

#include <sys/types.h>

// The program's own files under the home folder (downloaded participant data,
// settings.ini with its API key) are for their owner alone: files at most
// 0600, folders at most 0700. Only the rights of group and others are taken
// away, so a stricter mode that a file already has is kept.
namespace OwnerOnly {

// The mode for a file that replaces `path`: that file's own, restricted;
// 0600 when there is none.
mode_t ReplacementMode(const QString &path);
void SetMode(int descriptor, mode_t mode);
void SetMode(const QString &path, mode_t mode);
// Restricts the mode an open file has.
void RestrictFile(int descriptor);
// Creates `folder` with its missing parents (as QDir::mkpath) and restricts
// it; true when it exists afterwards.
bool MakeFolder(const QString &folder);

} // namespace OwnerOnly

#endif
