#ifndef UNZIP_H
#define UNZIP_H

#include <QByteArray>

// Unpacks every file entry of a ZIP archive flat: each entry name is appended
// to `destinationPrefix` as it stands. True when the end of the entry list was
// reached, false when the archive or an entry could not be read.
bool UnzipAll(const QByteArray &archivePath, const QByteArray &destinationPrefix);

#endif
