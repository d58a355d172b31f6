#ifndef CREDENTIALSTORE_H
#define CREDENTIALSTORE_H

#include <QString>

// The remembered cloud sign-in: the e-mail in settings.ini, the password in
// the platform's credential store (never in a file in clear).
namespace RememberedSignIn {
QString SettingsPath();
QString Email();
// The stored password; "Cloud/pw" of settings.ini is read when the store has none.
QString Password();
// Keeps the e-mail and the password of a successful sign-in; moves a password
// found under "Cloud/pw" into the store and removes that key.
void Remember(const QString &email, const QString &password);
}

#endif
