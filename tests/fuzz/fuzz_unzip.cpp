#include "fuzzentries.h"
#include "fuzzscratch.h"

#include "cloud/unzip.h"

#include <QDir>
#include <QFile>

namespace {

const QString FolderName = QStringLiteral("unzip");
const QString ArchiveName = QStringLiteral("data.zip");
const QString DestinationName = QStringLiteral("data");

// Only the archive and the destination may lie in the folder of this target:
// an entry written beside them has left the destination.
void CheckNothingOutside(const QDir &scratch)
{
    const QStringList names = scratch.entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                | QDir::NoDotAndDotDot);
    for (const QString &name : names)
        FuzzCheck(name == ArchiveName || name == DestinationName, "entries are written only inside the destination");
}

} // namespace

int FuzzUnzip(const uint8_t *data, size_t size)
{
    FuzzScratch &scratch = FuzzScratch::Instance();
    const QDir folder(scratch.Subfolder(FolderName));
    const QString archive = scratch.WriteInput(FolderName + QLatin1Char('/') + ArchiveName, data, size);
    QDir destination(folder.filePath(DestinationName));
    destination.removeRecursively();
    FuzzCheck(QDir().mkdir(destination.path()), "the destination can be made");
    UnzipAll(QFile::encodeName(archive), QFile::encodeName(destination.path() + QLatin1Char('/')));
    CheckNothingOutside(folder);
    return 0;
}
