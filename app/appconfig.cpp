#include "app/appconfig.h"

#include <QSettings>
#include <QStandardPaths>

namespace AppConfig {

QString SettingsIniPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
           + QStringLiteral("/settings.ini");
}

QString WebsiteAddress()
{
    const QString fromEnvironment = qEnvironmentVariable("TABULO_WEBSITE_URL");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    QSettings ini(SettingsIniPath(), QSettings::IniFormat);
    return ini.value(QStringLiteral("Help/website"), QStringLiteral("https://www.tavrin.com/"))
        .toString();
}

} // namespace AppConfig
