#include "cloud/unzip.h"

#include <minizip/unzip.h>

#include <cstdio>
#include <cstring>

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

// Copies the open entry to `output` (or drops its data when there is none);
// false on a read error.
bool CopyEntry(unzFile archive, std::FILE *output)
{
    char buffer[CopyBufferSize];
    int read = 0;
    while ((read = unzReadCurrentFile(archive, buffer, CopyBufferSize)) > 0) {
        if (output)
            std::fwrite(buffer, 1, size_t(read), output);
    }
    return read == 0;
}

} // namespace

bool UnzipAll(const QByteArray &archivePath, const QByteArray &destinationPrefix)
{
    unzFile archive = unzOpen64(archivePath.constData());
    if (!archive) {
        std::printf("Could not open %s for unzipping\n", archivePath.constData());
        return false;
    }
    for (;;) {
        unz_file_info64 info;
        char name[NameBufferSize];
        if (unzGetCurrentFileInfo64(archive, &info, name, NameBufferSize, nullptr, 0, nullptr, 0)
            != UNZ_OK) {
            unzClose(archive);
            return false;
        }
        if (!IsSkipped(info, name)) {
            if (unzOpenCurrentFile(archive) != UNZ_OK) {
                unzClose(archive);
                return false;
            }
            // No folders are created: an entry whose folder is missing is read and dropped.
            const QByteArray outputPath = destinationPrefix + static_cast<const char *>(name);
            std::FILE *output = std::fopen(outputPath.constData(), "wb");
            const bool copied = CopyEntry(archive, output);
            unzCloseCurrentFile(archive);
            if (output)
                std::fclose(output);
            if (!copied) {
                unzClose(archive);
                return false;
            }
        }
        if (unzGoToNextFile(archive) != UNZ_OK) {
            unzClose(archive);
            return true;
        }
    }
}
