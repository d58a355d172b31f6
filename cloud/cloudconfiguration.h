#ifndef CLOUDCONFIGURATION_H
#define CLOUDCONFIGURATION_H

#include "cloud/unzip.h"

#include <QString>

// Where the cloud service is and how long to wait for it: the "Cloud/..." keys
// of settings.ini, each overridden by its TABULO_... environment variable.
struct CloudConfiguration
{
    QString apiBaseUrl;
    QString apiKey;
    QString caFile;           // certificates to trust instead of the system's; empty: the system's
    long connectTimeout = 15; // seconds to establish a connection
    long stallTimeout = 30;   // seconds below 1 byte/s before a transfer is given up
    long requestTimeout = 60; // seconds a request of the API may take in all (downloads: no limit)
    quint64 extractionLimit = DefaultExtractionLimit; // bytes a result archive may unpack to

    static CloudConfiguration Load();
    static QString SettingsPath();

    // Empty when requests may be sent; otherwise why they may not. Passwords
    // travel only over HTTPS, or over plain HTTP to this very machine.
    QString Problem() const;
    // The service runs on this very machine: no proxy ever stands between.
    bool IsLoopback() const;
};

#endif
