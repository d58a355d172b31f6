#ifndef STANDIN_H
#define STANDIN_H

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

// The local stand-in for Quorvex Cloud (tools/quorvex-standin.py with the
// sample data of tools/standin-data), run as a child process on a free
// loopback port for the lifetime of this object.
class StandIn
{
public:
    // The account with experiments 3, 11, 0 and 7, and its password (with a
    // quote and a backslash).
    static constexpr const char Email[] = "ada@example.org";
    static constexpr const char Password[] = "tab\"ulo\\pass";
    static QString SampleData();

    ~StandIn() { Stop(); }

    bool Start(const QString &apiKey, const QStringList &extraArguments = {}, bool tls = false);
    void Stop();

    // Everything the stand-in wrote, for the check that no secret appears in it.
    QByteArray Output();

    // A control request with the API key (without it the stand-in refuses),
    // never through a proxy.
    QJsonObject Control(const QString &pathAndQuery) const;
    void Misbehave(const QString &mode, const QString &only = QString()) const;
    // Lists experiment `code` with `date` as its expiry date until the next reset.
    void SetExpiry(qint32 code, const QString &date) const;
    // Serves a run-time information file of `count` lines for `code` until the next reset.
    void SetParticipants(qint32 code, int count) const;

    QJsonArray Requests() const { return Control(QStringLiteral("/__stats"))["requests"].toArray(); }
    QJsonObject LastRequest() const { return Requests().last().toObject(); }
    // How many requests reached `path` (below /api/, e.g. "user/v1/download-result/3").
    int Count(const QString &path) const;

    // A key of 64 letters and digits, new for every call.
    static QString RandomApiKey();

    QString baseUrl;

private:
    QString apiKey; // control requests need it
    QProcess process;
    QTemporaryFile log;
};

#endif
