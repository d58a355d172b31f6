#include "cloud/cloudanswers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <limits>

namespace {

// Reads a JSON number as an unsigned 64-bit count, truncating toward zero and
// clamping to the range instead of overflowing.
quint64 ToUnsigned64(const QJsonValue &value)
{
    const double number = value.toDouble();
    if (!(number > 0))
        return 0;
    if (number >= 18446744073709551616.0)
        return std::numeric_limits<quint64>::max();
    return quint64(number);
}

// "is_terminated" and "set_password" count only when they are the number 1.
bool IsOne(const QJsonValue &value)
{
    return value.toInt() == 1;
}

bool Succeeded(const QJsonObject &answer)
{
    return answer.value(QLatin1String("success")).toBool();
}

} // namespace

namespace CloudAnswers {

QJsonObject Parse(const QByteArray &body)
{
    const int end = body.indexOf('\0');
    return QJsonDocument::fromJson(end < 0 ? body : body.left(end)).object();
}

bool ReadLogin(const QJsonObject &answer, QByteArray &authHeader)
{
    const bool success = Succeeded(answer);
    authHeader.clear();
    if (success)
        authHeader = "Authorization: Bearer "
            + answer.value(QLatin1String("data")).toObject().value(QLatin1String("access_token"))
                  .toString().toUtf8();
    return success;
}

bool ReadProfile(const QJsonObject &answer, CloudProfile &profile)
{
    if (!Succeeded(answer))
        return false;
    const QJsonObject data = answer.value(QLatin1String("data")).toObject();
    profile.name = data.value(QLatin1String("name")).toString();
    profile.email = data.value(QLatin1String("email")).toString();
    profile.setPassword = IsOne(data.value(QLatin1String("set_password")));
    profile.delegatesCount = data.value(QLatin1String("delegates_count")).toInt();
    const QJsonObject subscription = data.value(QLatin1String("current_subscription")).toObject();
    profile.numberOfDelegates = subscription.value(QLatin1String("number_of_delegates")).toInt();
    profile.limitPackage = ToUnsigned64(subscription.value(QLatin1String("limit_package")));
    profile.uploadedExperimentsSize =
        ToUnsigned64(subscription.value(QLatin1String("uploaded_experiments_size")));
    profile.expiryDate = subscription.value(QLatin1String("expiry_date")).toString();
    profile.isDelegate = data.value(QLatin1String("role")).toObject().value(QLatin1String("slug"))
                             .toString() == QLatin1String("delegate");
    const QJsonObject parent = data.value(QLatin1String("parent")).toObject();
    profile.parentName = parent.value(QLatin1String("name")).toString();
    profile.parentEmail = parent.value(QLatin1String("email")).toString();
    return true;
}

bool ReadExperiments(const QJsonObject &answer, QVector<CloudExperiment> &experiments)
{
    experiments.clear();
    if (!Succeeded(answer))
        return false;
    const QJsonArray list = answer.value(QLatin1String("data")).toArray();
    experiments.reserve(list.size());
    for (const QJsonValue &element : list) {
        const QJsonObject object = element.toObject();
        CloudExperiment experiment;
        experiment.code = object.value(QLatin1String("code")).toInt();
        experiment.isTerminated = IsOne(object.value(QLatin1String("is_terminated")));
        experiment.name = object.value(QLatin1String("name")).toString();
        experiment.expiryDate = object.value(QLatin1String("expiry_date")).toString();
        experiment.size = object.value(QLatin1String("size")).toInt();
        experiments.append(experiment);
    }
    return true;
}

} // namespace CloudAnswers
