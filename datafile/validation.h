#ifndef VALIDATION_H
#define VALIDATION_H

#include <QString>
#include <QStringList>

// True when the header and title lines make this a Quorvex data file.
bool IsDataFile(const QString &path);

// Checks every chosen file before any is opened; on the first failure shows
// the refusal (singular or plural) and returns false.
bool ValidateDataFiles(const QStringList &file_paths);

// Tells the user that the chosen file (or one of the chosen files) cannot be
// read: the refusal of validation, also given when loading finds a file unfit.
void RefuseDataFiles(const QStringList &file_paths);

#endif
