#ifndef STUDY_H
#define STUDY_H

#include "datafile/datafile.h"
#include "datafile/stepsfile.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

// The files of one run of the command line: each read as its own document,
// then combined in the order given, exactly as selecting them in the file
// list combines them (one file is its own document).
class Study
{
public:
    // Every file that is no data file, as "path: reason", in the order given.
    static QStringList Refusals(const QStringList &paths);

    void Read(const QStringList &paths, const std::function<void(int taken)> &taken = {});
    const std::vector<std::unique_ptr<DataFile>> &Files() const { return m_files; }

    // Whether the steps fit these files (StepsFile::Fits).
    bool Fits(const StepsFile &steps, QString *error) const;
    // Gives each file its steps as its own document; before Document().
    void ApplyToFiles(const StepsFile &steps);
    // The document of all files, combined on first use.
    DataFile *Document();

private:
    std::vector<std::unique_ptr<DataFile>> m_files;
    std::unique_ptr<DataFile> m_combined;
};

#endif
