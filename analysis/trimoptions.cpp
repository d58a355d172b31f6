#include "analysis/trimoptions.h"

#include "datafile/dataformat.h"

#include <QJsonArray>

#include <cmath>

namespace {

const char *const MethodNames[] = {"absolute", "sd", "nonrecursive", "modified", "hybrid"};
const char *const ScopeNames[] = {"all", "participant", "condition", "cell"};
const char *const TailsNames[] = {"upper", "both"};

template <typename Enum, int Count>
bool FromNames(const char *const (&names)[Count], const QString &name, Enum &value)
{
    for (int i = 0; i < Count; ++i) {
        if (name == QLatin1String(names[i])) {
            value = Enum(i);
            return true;
        }
    }
    return false;
}

template <int Count>
QString Choices(const char *const (&names)[Count])
{
    QStringList list;
    for (const char *name : names)
        list.append(QLatin1String(name));
    return list.join(QStringLiteral(", "));
}

} // namespace

TrimOptions TrimOptions::DefaultsFor(const QStringList &titles)
{
    TrimOptions options;
    for (const QString &title : titles) {
        if (title.contains(DataFormat::TrialVariableMark))
            options.conditionColumns.append(title);
    }
    return options;
}

QString TrimOptions::MethodName(Method method)
{
    return QLatin1String(MethodNames[method]);
}

bool TrimOptions::MethodFromName(const QString &name, Method &method)
{
    return FromNames(MethodNames, name, method);
}

QString TrimOptions::ScopeName(Scope scope)
{
    return QLatin1String(ScopeNames[scope]);
}

bool TrimOptions::ScopeFromName(const QString &name, Scope &scope)
{
    return FromNames(ScopeNames, name, scope);
}

QString TrimOptions::TailsName(Tails tails)
{
    return QLatin1String(TailsNames[tails]);
}

bool TrimOptions::TailsFromName(const QString &name, Tails &tails)
{
    return FromNames(TailsNames, name, tails);
}

QJsonObject TrimOptions::ToJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("method"), MethodName(method));
    json.insert(QStringLiteral("minRt"), minRt);
    json.insert(QStringLiteral("maxRt"), maxRt);
    json.insert(QStringLiteral("sd"), sdCount);
    json.insert(QStringLiteral("scope"), ScopeName(scope));
    json.insert(QStringLiteral("tails"), TailsName(tails));
    json.insert(QStringLiteral("participant"), participantColumn);
    json.insert(QStringLiteral("conditions"), QJsonArray::fromStringList(conditionColumns));
    json.insert(QStringLiteral("omitErrors"), omitErrors);
    return json;
}

bool TrimOptions::FromJson(const QJsonObject &json, TrimOptions &options, QString *error)
{
    TrimOptions read;
    QString problem;
    const auto text = [&](const char *key, auto fromName, auto &value, const QString &choices) {
        const QJsonValue found = json.value(QLatin1String(key));
        if (found.isUndefined() || !problem.isEmpty())
            return;
        if (!found.isString() || !fromName(found.toString(), value))
            problem = QStringLiteral("\"%1\" must be one of %2").arg(QLatin1String(key), choices);
    };
    const auto number = [&](const char *key, double &value) {
        const QJsonValue found = json.value(QLatin1String(key));
        if (found.isUndefined() || !problem.isEmpty())
            return;
        if (!found.isDouble() || !std::isfinite(found.toDouble()) || found.toDouble() < 0)
            problem = QStringLiteral("\"%1\" must be a number of at least 0").arg(QLatin1String(key));
        else
            value = found.toDouble();
    };
    text("method", &TrimOptions::MethodFromName, read.method, Choices(MethodNames));
    number("minRt", read.minRt);
    number("maxRt", read.maxRt);
    number("sd", read.sdCount);
    text("scope", &TrimOptions::ScopeFromName, read.scope, Choices(ScopeNames));
    text("tails", &TrimOptions::TailsFromName, read.tails, Choices(TailsNames));

    const QJsonValue participant = json.value(QLatin1String("participant"));
    if (problem.isEmpty() && !participant.isUndefined()) {
        if (participant.isString())
            read.participantColumn = participant.toString();
        else
            problem = QStringLiteral("\"participant\" must be a column title or empty");
    }
    const QJsonValue conditions = json.value(QLatin1String("conditions"));
    if (problem.isEmpty() && !conditions.isUndefined()) {
        if (!conditions.isArray())
            problem = QStringLiteral("\"conditions\" must be a list of column titles");
        for (const QJsonValue &title : conditions.toArray()) {
            if (!title.isString()) {
                problem = QStringLiteral("\"conditions\" must be a list of column titles");
                break;
            }
            read.conditionColumns.append(title.toString());
        }
    }
    const QJsonValue omit = json.value(QLatin1String("omitErrors"));
    if (problem.isEmpty() && !omit.isUndefined()) {
        if (omit.isBool())
            read.omitErrors = omit.toBool();
        else
            problem = QStringLiteral("\"omitErrors\" must be true or false");
    }

    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    options = read;
    return true;
}

bool TrimOptions::operator==(const TrimOptions &other) const
{
    return method == other.method && minRt == other.minRt && maxRt == other.maxRt
           && sdCount == other.sdCount && scope == other.scope && tails == other.tails
           && participantColumn == other.participantColumn
           && conditionColumns == other.conditionColumns && omitErrors == other.omitErrors;
}
