#include "fuzzscratch.h"

#include "fuzzentries.h"

#include <QDir>
#include <QFile>

FuzzScratch &FuzzScratch::Instance()
{
    static FuzzScratch scratch;
    return scratch;
}

FuzzScratch::FuzzScratch()
{
    FuzzCheck(dir.isValid(), "a scratch folder can be made");
}

QString FuzzScratch::WriteInput(const QString &name, const uint8_t *data, size_t size)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    FuzzCheck(file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                  && file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size),
              "the input can be written to the scratch folder");
    return path;
}

QString FuzzScratch::Subfolder(const QString &name)
{
    const QString path = dir.filePath(name);
    FuzzCheck(QDir().mkpath(path), "a scratch subfolder can be made");
    return path;
}
