#ifndef APPCONFIG_H
#define APPCONFIG_H

#include <QString>

// Configuration values of the program that are not window settings: read from
// settings.ini in the per-user application data folder, overridden by the
// environment.
namespace AppConfig {
// The maker's web site: "Help/website" or TABULO_WEBSITE_URL.
QString WebsiteAddress();
}

#endif
