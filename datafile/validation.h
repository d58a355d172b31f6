#ifndef VALIDATION_H
#define VALIDATION_H

#include <QString>
#include <QStringList>

// True when the header and title lines make this a Quorvex data file;
// otherwise `reason` (when given) says which line fails and what it lacks.
bool IsDataFile(const QString &path, QString *reason = nullptr);

// The refusal of a choice of `fileCount` files when one is no data file.
QString RefusalMessage(int fileCount);

// Checks every chosen file before any is opened; on the first failure shows
// the refusal (singular or plural) and returns false.
bool ValidateDataFiles(const QStringList &file_paths);

// Tells the user that the chosen file (or one of the chosen files) cannot be
// read: the refusal of validation, also given when loading finds a file unfit.
void RefuseDataFiles(const QStringList &file_paths);

#endif
