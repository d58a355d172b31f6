#ifndef TESTFILES_H
#define TESTFILES_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Small fixture files written by a test into its own temporary folder.
class TestFiles
{
public:
    TestFiles() = default;

    // Writes `content` as it stands (bytes) and returns the path.
    QString Write(const QString &name, const QByteArray &content);
    // A keyed-layout data file: header lines, "." , an empty line, the two
    // title lines and the rows (fields TAB-separated, lines joined by LF).
    QString WriteKeyed(const QString &name, const QString &experiment, const QString &date,
                       const QStringList &titleLine1, const QStringList &titleLine2,
                       const QList<QStringList> &rows);
    QString Path(const QString &name) const { return dir.filePath(name); }
    QString Folder() const { return dir.path(); }

private:
    QTemporaryDir dir;
};

#endif
