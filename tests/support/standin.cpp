#include "standin.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QUrl>

#include <curl/curl.h>

namespace {

const QString Script = QStringLiteral(TABULO_SOURCE_DIR "/tools/quorvex-standin.py");

size_t AppendToByteArray(char *bytes, size_t size, size_t count, void *userData)
{
    static_cast<QByteArray *>(userData)->append(bytes, int(size * count));
    return size * count;
}

} // namespace

QString StandIn::SampleData()
{
    return QStringLiteral(TABULO_SOURCE_DIR "/tools/standin-data");
}

bool StandIn::Start(const QString &key, const QStringList &extraArguments, bool tls)
{
    apiKey = key;
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty() || !log.open())
        return false;
    process.setStandardErrorFile(log.fileName());
    process.start(python, QStringList{Script, QStringLiteral("--port"), QStringLiteral("0"),
                                      QStringLiteral("--data"), SampleData(),
                                      QStringLiteral("--api-key"), apiKey,
                                      QStringLiteral("--exit-with-stdin")}
                              + extraArguments);
    if (!process.waitForStarted())
        return false;
    while (!process.canReadLine() && process.waitForReadyRead(10000)) {
    }
    const QByteArray line = process.readLine().trimmed();
    if (!line.startsWith("PORT "))
        return false;
    baseUrl = QStringLiteral("%1://127.0.0.1:%2/api/")
                  .arg(tls ? QStringLiteral("https") : QStringLiteral("http"),
                       QString::fromLatin1(line.mid(5)));
    return true;
}

void StandIn::Stop()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished();
}

QByteArray StandIn::Output()
{
    log.seek(0);
    return process.readAllStandardOutput() + log.readAll();
}

QJsonObject StandIn::Control(const QString &pathAndQuery) const
{
    QByteArray answer;
    CURL *handle = curl_easy_init();
    const QByteArray url = QString(baseUrl).replace(QStringLiteral("/api/"), pathAndQuery).toUtf8();
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, AppendToByteArray);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    const QByteArray keyLine = "X-Authorization: " + apiKey.toUtf8();
    curl_slist *headers = curl_slist_append(nullptr, keyLine.constData());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_perform(handle);
    curl_easy_cleanup(handle);
    curl_slist_free_all(headers);
    return QJsonDocument::fromJson(answer).object();
}

void StandIn::Misbehave(const QString &mode, const QString &only) const
{
    Control(QStringLiteral("/__control?misbehave=%1&only=%2").arg(mode, only));
}

void StandIn::SetExpiry(qint32 code, const QString &date) const
{
    Control(QStringLiteral("/__control?expiry=%1:%2")
                .arg(code)
                .arg(QString::fromLatin1(QUrl::toPercentEncoding(date))));
}

void StandIn::SetParticipants(qint32 code, int count) const
{
    Control(QStringLiteral("/__control?participants=%1:%2").arg(code).arg(count));
}

int StandIn::Count(const QString &path) const
{
    const QJsonObject counts = Control(QStringLiteral("/__stats"))["counts"].toObject();
    return counts[QStringLiteral("/api/") + path].toInt();
}

QString StandIn::RandomApiKey()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString key;
    for (int i = 0; i < 64; ++i)
        key += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(62)]);
    return key;
}
