#include "app/appconfig.h"

#include "cloud/cloudconfiguration.h"

#include <QSettings>

namespace AppConfig {

QString WebsiteAddress()
{
    const QString fromEnvironment = qEnvironmentVariable("TABULO_WEBSITE_URL");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    QSettings ini(CloudConfiguration::SettingsPath(), QSettings::IniFormat);
    return ini.value(QStringLiteral("Help/website"), QStringLiteral("https://www.tavrin.com/"))
        .toString();
}

} // namespace AppConfig
