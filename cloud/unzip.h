#ifndef UNZIP_H
#define UNZIP_H

#include <QByteArray>
#include <QString>

// The most data an archive may unpack to unless configured otherwise: 4 GiB.
constexpr quint64 DefaultExtractionLimit = Q_UINT64_C(4) << 30;

// Unpacks every file entry of a ZIP archive flat: each entry name is appended
// to `destinationPrefix` as it stands. True when the end of the entry list was
// reached, false when the archive or an entry could not be read, or the
// destination could not take the data.
//
// Nothing is written when the entries' declared sizes add up to more than
// `sizeLimit` or than the free space of the destination; no entry is written
// beyond its declared size; a write or close the system refuses stops the
// extraction and removes the partly written file. In those cases `problem`
// (when given) says why, with the system's reason; it stays empty when the
// archive itself could not be read.
bool UnzipAll(const QByteArray &archivePath, const QByteArray &destinationPrefix,
              quint64 sizeLimit = DefaultExtractionLimit, QString *problem = nullptr);

#endif
