#ifndef VALIDATION_H
#define VALIDATION_H

#include <QString>
#include <QStringList>

// True when the header and title lines make this a Quorvex data file.
bool IsDataFile(const QString &path);

// Checks every chosen file before any is opened; on the first failure shows
// the refusal (singular or plural) and returns false.
bool ValidateDataFiles(const QStringList &file_paths);

#endif
