#include "datafile/study.h"

#include "datafile/validation.h"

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

void Study::Read(const QStringList &paths, const std::function<void(int taken)> &taken)
{
    QVector<DataFile *> documents;
    for (const QString &path : paths) {
        m_files.push_back(std::make_unique<DataFile>(path, false));
        documents.append(m_files.back().get());
    }
    DataFile::ReadDataFiles(documents, taken);
}

bool Study::Fits(const StepsFile &steps, QString *error) const
{
    QVector<const DataFile *> files;
    for (const std::unique_ptr<DataFile> &file : m_files)
        files.append(file.get());
    return steps.Fits(files, error);
}

void Study::ApplyToFiles(const StepsFile &steps)
{
    QVector<DataFile *> files;
    for (const std::unique_ptr<DataFile> &file : m_files)
        files.append(file.get());
    steps.ApplyToSources(files);
}

DataFile *Study::Document()
{
    if (m_files.size() == 1)
        return m_files.front().get();
    if (!m_combined) {
        m_combined = std::make_unique<DataFile>();
        QVector<const DataFile *> sources;
        for (const std::unique_ptr<DataFile> &file : m_files)
            sources.append(file.get());
        m_combined->CombineFrom(sources);
    }
    return m_combined.get();
}
