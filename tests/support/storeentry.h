#ifndef STOREENTRY_H
#define STOREENTRY_H

#include <QString>
#include <QStringList>

// The remembered-password entry of the credential store, reached directly so
// that a test sees the store itself and not what the program reads from it.
// The entry is the one of the current organisation and application names.
namespace StoreEntry {
// True when the store answers (whether or not it holds the entry).
bool Answers();
// The stored password; empty when there is none or the store does not answer.
QString Read();
// Deletes the entry; false when it is still there afterwards.
bool Forget();
}

// The files below `folder` that hold `secret` in UTF-8 or in the local encoding.
QStringList FilesHolding(const QString &folder, const QString &secret);

#endif
