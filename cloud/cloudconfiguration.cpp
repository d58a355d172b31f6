#include "cloud/cloudconfiguration.h"

#include "cloud/cloudclient.h"

#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

namespace {

QString Value(const QSettings &settings, const char *key, const char *variable)
{
    const QString fromEnvironment = qEnvironmentVariable(variable).trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return settings.value(QLatin1String(key)).toString().trimmed();
}

long Seconds(const QString &text, long fallback)
{
    bool ok = false;
    const long seconds = text.toLong(&ok);
    return ok && seconds > 0 ? seconds : fallback;
}

quint64 Bytes(const QString &text, quint64 fallback)
{
    bool ok = false;
    const quint64 bytes = text.toULongLong(&ok);
    return ok && bytes > 0 ? bytes : fallback;
}

bool IsLoopbackAddress(const QString &host)
{
    static const QRegularExpression ipv4Loopback(
        QStringLiteral("^127\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}$"));
    return host == QLatin1String("::1") || ipv4Loopback.match(host).hasMatch();
}

} // namespace

CloudConfiguration CloudConfiguration::Load()
{
    const QSettings settings(SettingsPath(), QSettings::IniFormat);
    CloudConfiguration configuration;
    configuration.apiBaseUrl = Value(settings, "Cloud/apiBaseUrl", "TABULO_API_BASE_URL");
    configuration.apiKey = Value(settings, "Cloud/apiKey", "TABULO_API_KEY");
    configuration.caFile = Value(settings, "Cloud/caFile", "TABULO_CA_FILE");
    configuration.connectTimeout =
        Seconds(Value(settings, "Cloud/connectTimeout", "TABULO_CONNECT_TIMEOUT"),
                configuration.connectTimeout);
    configuration.stallTimeout = Seconds(
        Value(settings, "Cloud/stallTimeout", "TABULO_STALL_TIMEOUT"), configuration.stallTimeout);
    configuration.requestTimeout =
        Seconds(Value(settings, "Cloud/requestTimeout", "TABULO_REQUEST_TIMEOUT"),
                configuration.requestTimeout);
    configuration.extractionLimit =
        Bytes(Value(settings, "Cloud/extractionLimit", "TABULO_EXTRACTION_LIMIT"),
              configuration.extractionLimit);
    return configuration;
}

QString CloudConfiguration::SettingsPath()
{
    return CloudClient::AppDataFolder() + QStringLiteral("/settings.ini");
}

bool CloudConfiguration::IsLoopback() const
{
    return IsLoopbackAddress(QUrl(apiBaseUrl, QUrl::StrictMode).host());
}

QString CloudConfiguration::Problem() const
{
    if (apiBaseUrl.isEmpty())
        return QStringLiteral("No address of the cloud service is configured.");
    if (apiKey.isEmpty())
        return QStringLiteral("No API key of the cloud service is configured.");
    const QUrl url(apiBaseUrl, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("The configured address of the cloud service is not a valid URL.");
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("https")
        || (scheme == QLatin1String("http") && IsLoopbackAddress(url.host())))
        return QString();
    return QStringLiteral("The address of the cloud service must begin with https://.");
}
