#include "datafile/mergedfile.h"

#include "datafile/datafile.h"
#include "datafile/filepaths.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

// Hands everything written on to an unbuffered file, writing the rest of a
// short write again. A short write is how a full disk or a file-size limit
// begins, and it carries no reason; the write of the rest fails with the
// system's reason ("No space left on device"), which the file then reports.
class CompleteWrites : public QIODevice
{
public:
    explicit CompleteWrites(QFileDevice &file) : file(file) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        for (qint64 done = 0; done < size;) {
            const qint64 written = file.write(data + done, size - done);
            if (written <= 0) {
                setErrorString(file.errorString());
                return -1;
            }
            done += written;
        }
        return size;
    }

private:
    QFileDevice &file;
};

} // namespace

QString MergeTargetRefusal(const QString &target, const QStringList &openPaths)
{
    // A folder in the way is left to the writer, which fails and names the reason.
    const QFileInfo info(target);
    if (info.exists() && !info.isFile() && !info.isDir()) {
        return QStringLiteral("The merged file cannot replace %1, which is not a regular file. "
                              "Please choose another file name.")
            .arg(target);
    }
    if (NamesOneOf(target, openPaths)) {
        return QStringLiteral("The merged file cannot replace %1, which is one of the open "
                              "data files. Please choose another file name.")
            .arg(target);
    }
    return QString();
}

bool WriteMergedFile(const DataFile &document, const QString &target, MergeRows rowSelection,
                     bool includeHidden, bool transpose, QString *error)
{
    // An uncommitted save file is discarded, leaving the target untouched.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered)) {
        *error = file.errorString();
        return false;
    }
    CompleteWrites writes(file);
    if (!document.WriteMergedData(&writes, rowSelection, includeHidden, transpose)) {
        *error = writes.errorString();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
