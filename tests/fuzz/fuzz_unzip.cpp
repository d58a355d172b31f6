#include "fuzzentries.h"
#include "fuzzscratch.h"

#include "cloud/unzip.h"

#include <QFile>

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString FolderName = QStringLiteral("unzip");
const char ArchiveName[] = "data.zip";
const char DestinationName[] = "data";

// The names in a folder as bytes: entry names need not be valid in the
// locale's encoding, and such names do not survive a trip through QString.
template <typename Visit> void ForEachName(const QByteArray &folder, Visit visit)
{
    DIR *dir = opendir(folder.constData());
    FuzzCheck(dir != nullptr, "the scratch folder can be listed");
    while (const dirent *entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            visit(QByteArray(entry->d_name));
    }
    closedir(dir);
}

// Extraction creates no folders, so the destination holds plain files only.
void EmptyDestination(const QByteArray &destination)
{
    struct stat info;
    if (stat(destination.constData(), &info) != 0) {
        FuzzCheck(mkdir(destination.constData(), 0700) == 0, "the destination can be made");
        return;
    }
    ForEachName(destination, [&destination](const QByteArray &name) {
        FuzzCheck(unlink((destination + '/' + name).constData()) == 0,
                  "extraction wrote only plain files");
    });
}

// Only the archive and the destination may lie in the folder of this target:
// an entry written beside them has left the destination.
void CheckNothingOutside(const QByteArray &folder)
{
    ForEachName(folder, [](const QByteArray &name) {
        FuzzCheck(name == ArchiveName || name == DestinationName,
                  "entries are written only inside the destination");
    });
}

} // namespace

int FuzzUnzip(const uint8_t *data, size_t size)
{
    FuzzScratch &scratch = FuzzScratch::Instance();
    const QByteArray folder = QFile::encodeName(scratch.Subfolder(FolderName));
    const QByteArray archive = QFile::encodeName(
        scratch.WriteInput(FolderName + QLatin1Char('/') + QLatin1String(ArchiveName), data, size));
    const QByteArray destination = folder + '/' + DestinationName;
    EmptyDestination(destination);
    UnzipAll(archive, destination + '/');
    CheckNothingOutside(folder);
    return 0;
}
