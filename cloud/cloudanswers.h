#ifndef CLOUDANSWERS_H
#define CLOUDANSWERS_H

#include "cloud/cloudclient.h"

#include <QByteArray>
#include <QJsonObject>
#include <QVector>

// How the answers of Quorvex Cloud are read, apart from the transfer that
// brought them: every field is read leniently, so that a missing key or a
// value of another type gives its default.
namespace CloudAnswers {

// The answer body as a JSON object, read up to its first zero byte; empty
// when it is no JSON object.
QJsonObject Parse(const QByteArray &body);

// The sign-in answer's "success"; `authHeader` gets the bearer line of its
// token on success and is emptied otherwise.
bool ReadLogin(const QJsonObject &answer, QByteArray &authHeader);

// The profile answer's "success"; on success its fields replace those of
// `profile`, otherwise `profile` is left alone.
bool ReadProfile(const QJsonObject &answer, CloudProfile &profile);

// The experiment list answer's "success"; `experiments` is emptied and, on
// success, refilled in the order listed.
bool ReadExperiments(const QJsonObject &answer, QVector<CloudExperiment> &experiments);

} // namespace CloudAnswers

#endif
