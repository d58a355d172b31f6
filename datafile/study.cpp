#include "datafile/study.h"

#include "datafile/validation.h"

#include <QFileInfo>

QStringList Study::Refusals(const QStringList &paths)
{
    QStringList refusals;
    for (const QString &path : paths) {
        QString reason;
        if (!IsDataFile(path, &reason))
            refusals.append(path + QStringLiteral(": ") + reason);
    }
    return refusals;
}

bool Study::Read(const QStringList &paths, const StepsFile &steps, bool keepFiles, QString *error,
                 const std::function<void(int taken)> &taken)
{
    QStringList names;
    for (const QString &path : paths)
        names.append(QFileInfo(path).fileName());
    if (!steps.SourcesAmong(names, error))
        return false;

    QVector<DataFile *> documents;
    for (const QString &path : paths) {
        m_files.push_back(std::make_unique<DataFile>(path, false));
        documents.append(m_files.back().get());
    }
    const bool combining = paths.size() > 1 && !keepFiles;
    if (combining)
        m_combined = std::make_unique<DataFile>();
    bool fits = true;
    int read = 0;
    const bool allRead = DataFile::ReadDataFiles(documents, [&](int count) {
        read = count;
        std::unique_ptr<DataFile> &file = m_files[size_t(count - 1)];
        fits = fits && steps.SourceFits(*file, error);
        if (fits)
            steps.ApplyToSource(file.get());
        if (combining) {
            m_combined->CombineNext(*file);
            file.reset();
        }
        if (taken)
            taken(count);
    });
    if (!allRead) {
        *error = paths[read] + QStringLiteral(": refused while reading: a line is longer than "
                                              "a data file has, or its titles repeat too often");
        return false;
    }
    if (combining)
        m_combined->CombineDone();
    QVector<StepsFile::RowsOfFile> held;
    if (combining) {
        held = m_combined->FilesHeld();
    } else {
        for (const std::unique_ptr<DataFile> &file : m_files)
            held += file->FilesHeld();
    }
    return fits && StepsFile::RowsFit(steps.steps, held, error);
}

DataFile *Study::Document()
{
    return m_combined ? m_combined.get() : m_files.front().get();
}
