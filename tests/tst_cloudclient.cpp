#include "capturedoutput.h"
#include "cloud/cloudclient.h"
#include "cloud/unzip.h"
#include "standin.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <curl/curl.h>

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QByteArray Email = StandIn::Email;
const QByteArray Password = StandIn::Password;
const QString SampleData = StandIn::SampleData();

// The names of the header lines that the client chooses, in the order sent.
QStringList ChosenHeaderNames(const QJsonObject &request)
{
    static const QStringList chosen{"accept", "x-authorization", "authorization", "content-type",
                                    "x-csrf-token"};
    QStringList names;
    for (const QJsonValue &header : request["headers"].toArray()) {
        const QString name = header.toArray().at(0).toString();
        if (chosen.contains(name.toLower()))
            names.append(name);
    }
    return names;
}

QString HeaderValue(const QJsonObject &request, const QString &name)
{
    for (const QJsonValue &header : request["headers"].toArray()) {
        if (header.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
            return header.toArray().at(1).toString();
    }
    return QString();
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

size_t AppendToByteArray(char *bytes, size_t size, size_t count, void *userData)
{
    static_cast<QByteArray *>(userData)->append(bytes, int(size * count));
    return size * count;
}

// GET `url` with the given header line (none when empty), past any proxy:
// the status and the body.
QPair<long, QByteArray> Fetch(const QString &url, const QByteArray &header)
{
    QByteArray body;
    CURL *handle = curl_easy_init();
    const QByteArray address = url.toUtf8();
    curl_slist *headers = header.isEmpty() ? nullptr : curl_slist_append(nullptr, header.constData());
    curl_easy_setopt(handle, CURLOPT_URL, address.constData());
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, AppendToByteArray);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(handle);
    curl_slist_free_all(headers);
    return {status, body};
}

// A loopback port that listens and never answers: what reaches it stays in
// its queue of connections.
class SilentListener
{
public:
    SilentListener()
    {
        handle = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(handle, reinterpret_cast<sockaddr *>(&address), length);
        listen(handle, 16);
        getsockname(handle, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~SilentListener() { close(handle); }
    bool Reached() const
    {
        const int connection = accept(handle, nullptr, nullptr);
        if (connection < 0)
            return errno != EAGAIN && errno != EWOULDBLOCK;
        close(connection);
        return true;
    }
    int port = 0;

private:
    int handle = -1;
};

// Sets environment variables for the lifetime of this object.
class Environment
{
public:
    void Set(const char *name, const QByteArray &value)
    {
        saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value);
    }
    void Unset(const char *name)
    {
        saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qunsetenv(name);
    }
    ~Environment()
    {
        for (int i = saved.size() - 1; i >= 0; --i) {
            if (saved[i].wasSet)
                qputenv(saved[i].name, saved[i].value);
            else
                qunsetenv(saved[i].name);
        }
    }

private:
    struct Saved
    {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    QVector<Saved> saved;
};

} // namespace

Q_DECLARE_METATYPE(CloudProfile)

class CloudClientTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void headersInOrder();
    void loginBodyIsJson_data();
    void loginBodyIsJson();
    void noAuthorizationAfterFailedSignIn();
    void signInWithoutTokenSendsBareBearer();
    void profileFields_data();
    void profileFields();
    void failedProfileLeavesProfileAlone();
    void experimentList_data();
    void experimentList();
    void failedListEmptiesExperiments_data();
    void failedListEmptiesExperiments();
    void participantCount_data();
    void participantCount();
    void experimentFolders();
    void codeZeroDownloadUrl();
    void failedDownloadKeepsLastGoodFile_data();
    void failedDownloadKeepsLastGoodFile();
    void downloadIntoUncreatableFile();
    void resultArchiveUnpacks();
    void configurationCheck_data();
    void configurationCheck();
    void unusableConfigurationSendsNothing();
    void settingsFileAndEnvironment();
    void tls_data();
    void tls();
    void loopbackServiceBypassesProxy();
    void requestTimeLimit_data();
    void requestTimeLimit();
    void monitorStopsTransfer_data();
    void monitorStopsTransfer();
    void noTransferInsideAnother();
    void oversizedAnswerFails_data();
    void oversizedAnswerFails();
    void controlRequestsNeedTheKey_data();
    void controlRequestsNeedTheKey();
    void noSecretInAnyOutput();

private:
    void UseStandIn(const QString &baseUrl, const QString &apiKey);
    int RequestCount() const { return standIn.Requests().size(); }

    QTemporaryDir home;
    QString apiKey;
    StandIn standIn;
};

void CloudClientTest::initTestCase()
{
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Tavrin"));
    QCoreApplication::setApplicationName(QStringLiteral("Tabulo"));
    apiKey = StandIn::RandomApiKey();
    QVERIFY2(standIn.Start(apiKey), "the stand-in service did not start (python3 on PATH?)");
}

void CloudClientTest::init()
{
    standIn.Control(QStringLiteral("/__reset"));
    UseStandIn(standIn.baseUrl, apiKey);
    qputenv("TABULO_CONNECT_TIMEOUT", "2");
    qputenv("TABULO_STALL_TIMEOUT", "2");
    qunsetenv("TABULO_REQUEST_TIMEOUT");
    qunsetenv("TABULO_CA_FILE");
    QFile::remove(CloudConfiguration::SettingsPath());
}

void CloudClientTest::UseStandIn(const QString &baseUrl, const QString &key)
{
    qputenv("TABULO_API_BASE_URL", baseUrl.toUtf8());
    qputenv("TABULO_API_KEY", key.toUtf8());
}

void CloudClientTest::headersInOrder()
{
    CloudClient client;
    QVERIFY(client.Login(Email, Password));
    CloudProfile profile;
    QVERIFY(client.GetProfile(profile));
    client.DownloadRtInfo(3);
    QVERIFY(!client.lastRequestFailed());

    const QJsonArray requests = standIn.Requests();
    QCOMPARE(requests.size(), 3);
    const QJsonObject login = requests[0].toObject();
    const QJsonObject profileRequest = requests[1].toObject();
    const QJsonObject download = requests[2].toObject();
    QCOMPARE(ChosenHeaderNames(login), QStringList({"accept", "X-Authorization", "Content-Type"}));
    QCOMPARE(ChosenHeaderNames(profileRequest),
             QStringList({"accept", "X-Authorization", "Authorization", "Content-Type"}));
    QCOMPARE(ChosenHeaderNames(download),
             QStringList({"accept", "X-Authorization", "Authorization"}));
    QCOMPARE(HeaderValue(login, "accept"), QStringLiteral("application/json"));
    QCOMPARE(HeaderValue(login, "X-Authorization"), apiKey);
    QCOMPARE(HeaderValue(login, "Content-Type"), QStringLiteral("application/json"));
    QVERIFY(client.authHeader().startsWith("Authorization: Bearer "));
    QCOMPARE(HeaderValue(profileRequest, "Authorization").toUtf8(), client.authHeader().mid(15));
    QCOMPARE(login["method"].toString(), QStringLiteral("POST"));
    QCOMPARE(profileRequest["method"].toString(), QStringLiteral("GET"));
    QCOMPARE(download["method"].toString(), QStringLiteral("GET"));
    QCOMPARE(download["body"].toString(), QString());
}

void CloudClientTest::loginBodyIsJson_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("quote and backslash") << QString::fromUtf8(Password) << true;
    QTest::newRow("control characters") << QStringLiteral("tab\there\nnew line\x01") << false;
    QTest::newRow("letters beyond ASCII") << QStringLiteral("pa\u00dfwort") << false;
}

void CloudClientTest::loginBodyIsJson()
{
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    CloudClient client;
    QCOMPARE(client.Login(Email, password.toLocal8Bit()), accepted);

    const QByteArray body = standIn.LastRequest()["body"].toString().toUtf8();
    QJsonParseError error;
    const QJsonObject fields = QJsonDocument::fromJson(body, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(fields.keys(), QStringList({"email", "password"}));
    QCOMPARE(fields["email"].toString(), QString::fromUtf8(Email));
    QCOMPARE(fields["password"].toString(), password);
    QVERIFY(body.startsWith("{\"email\": \"ada@example.org\", \"password\": \""));
    QVERIFY(body.endsWith("\"}"));
    if (accepted)
        QCOMPARE(body, QByteArray("{\"email\": \"ada@example.org\", \"password\": \"tab\\\"ulo\\\\pass\"}"));
}

void CloudClientTest::noAuthorizationAfterFailedSignIn()
{
    CloudClient client;
    QVERIFY(client.Login(Email, Password));
    QVERIFY(!client.Login(Email, "wrong"));
    QVERIFY(client.authHeader().isEmpty());
    CloudProfile profile;
    QVERIFY(!client.GetProfile(profile));
    QCOMPARE(ChosenHeaderNames(standIn.LastRequest()),
             QStringList({"accept", "X-Authorization", "Content-Type"}));
}

void CloudClientTest::signInWithoutTokenSendsBareBearer()
{
    standIn.Misbehave(QStringLiteral("wrongtypes"), QStringLiteral("user/v1/login"));
    CloudClient client;
    QVERIFY(client.Login(Email, Password));
    QCOMPARE(client.authHeader(), QByteArray("Authorization: Bearer "));
    CloudProfile profile;
    QVERIFY(!client.GetProfile(profile));
    QVERIFY(ChosenHeaderNames(standIn.LastRequest()).contains(QStringLiteral("Authorization")));
}

void CloudClientTest::profileFields_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<CloudProfile>("expected");
    CloudProfile full;
    full.name = QStringLiteral("Ada Lovelace");
    full.email = QStringLiteral("ada@example.org");
    full.expiryDate = QStringLiteral("2030-12-31");
    full.isDelegate = true;
    full.setPassword = true;
    full.parentName = QStringLiteral("Charles Babbage");
    full.parentEmail = QStringLiteral("charles@example.org");
    full.numberOfDelegates = 5;
    full.delegatesCount = 2;
    full.limitPackage = Q_UINT64_C(10000000000000000000);
    full.uploadedExperimentsSize = 123456789;
    QTest::newRow("fields of the service's types") << QStringLiteral("none") << full;
    // Booleans for numbers, texts for integers, arrays and null for objects.
    CloudProfile lenient;
    lenient.email = full.email;
    lenient.setPassword = false;
    QTest::newRow("fields of other types read as defaults") << QStringLiteral("wrongtypes") << lenient;
}

void CloudClientTest::profileFields()
{
    QFETCH(QString, mode);
    QFETCH(CloudProfile, expected);
    CloudClient client;
    QVERIFY(client.Login(Email, Password));
    standIn.Misbehave(mode);
    CloudProfile profile;
    QVERIFY(client.GetProfile(profile));
    QCOMPARE(profile.name, expected.name);
    QCOMPARE(profile.email, expected.email);
    QCOMPARE(profile.expiryDate, expected.expiryDate);
    QCOMPARE(profile.isDelegate, expected.isDelegate);
    QCOMPARE(profile.setPassword, expected.setPassword);
    QCOMPARE(profile.parentName, expected.parentName);
    QCOMPARE(profile.parentEmail, expected.parentEmail);
    QCOMPARE(profile.numberOfDelegates, expected.numberOfDelegates);
    QCOMPARE(profile.delegatesCount, expected.delegatesCount);
    QCOMPARE(profile.limitPackage, expected.limitPackage);
    QCOMPARE(profile.uploadedExperimentsSize, expected.uploadedExperimentsSize);
}

void CloudClientTest::failedProfileLeavesProfileAlone()
{
    CloudClient client;
    QVERIFY(client.Login(Email, Password));
    standIn.Misbehave(QStringLiteral("status500"));
    CloudProfile profile;
    profile.name = QStringLiteral("kept");
    profile.email = QStringLiteral("kept@example.org");
    QVERIFY(!client.GetProfile(profile));
    QCOMPARE(profile.name, QStringLiteral("kept"));
    QCOMPARE(profile.email, QStringLiteral("kept@example.org"));
}

void CloudClientTest::experimentList_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QList<qint32>>("codes");
    QTest::addColumn<QList<bool>>("terminated");
    QTest::addColumn<QList<qint32>>("sizes");
    QTest::addColumn<QStringList>("expiryDates");
    QTest::newRow("fields of the service's types")
        << QStringLiteral("none") << QList<qint32>{3, 11, 0, 7}
        << QList<bool>{false, true, false, false} << QList<qint32>{4096, 2048, 512, 0}
        << QStringList{"2030-06-30", "2025-01-31", "2030-01-01", "2030-09-15"};
    // "is_terminated": true is no number 1; texts are no integers.
    QTest::newRow("fields of other types read as defaults")
        << QStringLiteral("wrongtypes") << QList<qint32>{0, 0, 0, 0}
        << QList<bool>{false, false, false, false} << QList<qint32>{0, 0, 0, 0}
        << QStringList{"", "", "", ""};
}

void CloudClientTest::experimentList()
{
    QFETCH(QString, mode);
    QFETCH(QList<qint32>, codes);
    QFETCH(QList<bool>, terminated);
    QFETCH(QList<qint32>, sizes);
    QFETCH(QStringList, expiryDates);
    CloudClient client;
    QVERIFY(client.Login(Email, Password));
    standIn.Misbehave(mode);
    QVERIFY(client.GetAllExperiments());
    QList<qint32> gotCodes, gotSizes;
    QList<bool> gotTerminated;
    QStringList names, gotExpiryDates;
    for (const CloudExperiment &experiment : client.experiments()) {
        gotCodes << experiment.code;
        gotTerminated << experiment.isTerminated;
        gotSizes << experiment.size;
        names << experiment.name;
        gotExpiryDates << experiment.expiryDate;
        QCOMPARE(experiment.participantCount, 0u);
    }
    QCOMPARE(gotCodes, codes);
    QCOMPARE(gotTerminated, terminated);
    QCOMPARE(gotSizes, sizes);
    QCOMPARE(gotExpiryDates, expiryDates);
    QCOMPARE(names, QStringList({"Stroop colour naming", "Flanker arrows", "Pilot", "Not started yet"}));
}

void CloudClientTest::failedListEmptiesExperiments_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("transportFailure");
    QTest::newRow("connection closed without answer") << QStringLiteral("refuse") << true;
    QTest::newRow("bytes that are not JSON") << QStringLiteral("garbage") << false;
    QTest::newRow("status 500") << QStringLiteral("status500") << false;
    QTest::newRow("HTML page") << QStringLiteral("html") << false;
    QTest::newRow("answer stalls") << QStringLiteral("stall") << true;
    QTest::newRow("answer cut short") << QStringLiteral("cut") << true;
}

void CloudClientTest::failedListEmptiesExperiments()
{
    QFETCH(QString, mode);
    QFETCH(bool, transportFailure);
    CloudClient client;
    QVERIFY(client.Login(Email, Password));
    QVERIFY(client.GetAllExperiments());
    QCOMPARE(client.experiments().size(), 4);
    standIn.Misbehave(mode, QStringLiteral("user/v1/get-all-experiments"));
    QVERIFY(!client.GetAllExperiments());
    QVERIFY(client.experiments().isEmpty());
    QCOMPARE(client.lastRequestFailed(), transportFailure);
    QCOMPARE(client.lastError().isEmpty(), !transportFailure);
}

void CloudClientTest::participantCount_data()
{
    QTest::addColumn<qint32>("code");
    QTest::addColumn<quint32>("count");
    QTest::addColumn<bool>("fileWritten");
    QTest::newRow("three lines ending in a line feed") << 3 << 3u << true;
    QTest::newRow("three lines without the last line feed") << 11 << 2u << true;
    QTest::newRow("one line, code 0") << 0 << 1u << true;
    QTest::newRow("no file on the service") << 7 << 0u << false;
}

void CloudClientTest::participantCount()
{
    QFETCH(qint32, code);
    QFETCH(quint32, count);
    QFETCH(bool, fileWritten);
    const QString rtInfo = CloudClient::ExperimentFolder(code) + QStringLiteral("/rt_info");
    QFile::remove(rtInfo);
    CloudClient client;
    QVERIFY(client.Login(Email, Password));
    CloudExperiment experiment;
    experiment.participantCount = 99;
    QCOMPARE(client.CountParticipants(code, experiment), count);
    QCOMPARE(experiment.participantCount, count);
    QCOMPARE(QFile::exists(rtInfo), fileWritten);
    QCOMPARE(client.lastRequestFailed(), !fileWritten);
    if (fileWritten)
        QCOMPARE(ReadAll(rtInfo), ReadAll(SampleData + QStringLiteral("/%1/rt_info").arg(code)));
}

void CloudClientTest::experimentFolders()
{
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QVERIFY(appData.startsWith(home.path()));
    QCOMPARE(CloudClient::AppDataFolder(), appData);
    QCOMPARE(CloudClient::ExperimentFolder(0), appData + QStringLiteral("/Cloud/0"));
    QCOMPARE(CloudClient::ExperimentFolder(-5), appData + QStringLiteral("/Cloud/-5"));
    QCOMPARE(CloudClient::ExperimentFolder(2147483647), appData + QStringLiteral("/Cloud/2147483647"));
    QVERIFY(QFileInfo(appData + QStringLiteral("/Cloud/0")).isDir());
    QVERIFY(QFileInfo(appData + QStringLiteral("/Cloud/-5")).isDir());
}

void CloudClientTest::codeZeroDownloadUrl()
{
    CloudClient client;
    QVERIFY(client.Login(Email, Password));
    client.DownloadResult(0);
    QVERIFY(!client.lastRequestFailed());
    QCOMPARE(standIn.LastRequest()["path"].toString(), QStringLiteral("/api/user/v1/download-result/0"));
    QVERIFY(QFile::exists(CloudClient::ExperimentFolder(0) + QStringLiteral("/data.zip")));
}

void CloudClientTest::failedDownloadKeepsLastGoodFile_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("connection closed without answer") << QStringLiteral("refuse");
    QTest::newRow("status 500") << QStringLiteral("status500");
    QTest::newRow("answer stalls") << QStringLiteral("stall");
    QTest::newRow("answer cut short") << QStringLiteral("cut");
}

void CloudClientTest::failedDownloadKeepsLastGoodFile()
{
    QFETCH(QString, mode);
    CloudClient client;
    QVERIFY(client.Login(Email, Password));
    client.DownloadResult(3);
    QVERIFY(!client.lastRequestFailed());
    const QString folder = CloudClient::ExperimentFolder(3);
    const QByteArray good = ReadAll(folder + QStringLiteral("/data.zip"));
    QVERIFY(good.startsWith("PK"));
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    standIn.Misbehave(mode);
    client.DownloadResult(3);
    QVERIFY(client.lastRequestFailed());
    QVERIFY(!client.lastError().isEmpty());
    QCOMPARE(ReadAll(folder + QStringLiteral("/data.zip")), good);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

void CloudClientTest::downloadIntoUncreatableFile()
{
    CloudClient client;
    QVERIFY(client.Login(Email, Password));
    const int requestsBefore = RequestCount();
    const QString target = home.path() + QStringLiteral("/no such folder/data.zip");
    client.DownloadToFile(QStringLiteral("user/v1/download-result"), 3, target);
    QVERIFY(client.lastRequestFailed());
    QVERIFY(!QFile::exists(target));
    QCOMPARE(RequestCount(), requestsBefore);
}

void CloudClientTest::resultArchiveUnpacks()
{
    CloudClient client;
    QVERIFY(client.Login(Email, Password));
    client.DownloadResult(3);
    const QString folder = CloudClient::ExperimentFolder(3);
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/data")));
    QVERIFY(UnzipAll(QFile::encodeName(folder + QStringLiteral("/data.zip")),
                     QFile::encodeName(folder + QStringLiteral("/data/"))));
    const QStringList names = QDir(folder + QStringLiteral("/data")).entryList(QDir::Files, QDir::Name);
    QCOMPARE(names, QStringList({"P01.txt", "P02.txt", "P03.txt"}));
    for (const QString &name : names)
        QCOMPARE(ReadAll(folder + QStringLiteral("/data/") + name),
                 ReadAll(SampleData + QStringLiteral("/3/results/") + name));
}

void CloudClientTest::configurationCheck_data()
{
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("usable");
    const QString key = QStringLiteral("k");
    QTest::newRow("HTTPS") << QStringLiteral("https://cloud.example.org/api/") << key << true;
    QTest::newRow("HTTP to 127.0.0.1") << QStringLiteral("http://127.0.0.1:8080/api/") << key << true;
    QTest::newRow("HTTP to 127.3.4.5") << QStringLiteral("http://127.3.4.5/api/") << key << true;
    QTest::newRow("HTTP to ::1") << QStringLiteral("http://[::1]:8080/api/") << key << true;
    QTest::newRow("HTTP to another machine") << QStringLiteral("http://cloud.example.org/api/") << key << false;
    QTest::newRow("HTTP to a name resembling a loopback address")
        << QStringLiteral("http://127.0.0.1.example.org/api/") << key << false;
    QTest::newRow("HTTP to a private address") << QStringLiteral("http://192.168.1.10/api/") << key << false;
    QTest::newRow("another protocol") << QStringLiteral("ftp://127.0.0.1/api/") << key << false;
    QTest::newRow("no host") << QStringLiteral("https:///api/") << key << false;
    QTest::newRow("no address") << QString() << key << false;
    QTest::newRow("no key") << QStringLiteral("https://cloud.example.org/api/") << QString() << false;
}

void CloudClientTest::configurationCheck()
{
    QFETCH(QString, baseUrl);
    QFETCH(QString, key);
    QFETCH(bool, usable);
    UseStandIn(baseUrl, key);
    CloudClient client;
    QCOMPARE(client.IsConfigured(), usable);
}

void CloudClientTest::unusableConfigurationSendsNothing()
{
    UseStandIn(QString(standIn.baseUrl).replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost")),
               apiKey);
    CloudClient client;
    QVERIFY(!client.Login(Email, Password));
    QVERIFY(client.lastRequestFailed());
    QVERIFY(!client.lastError().isEmpty());
    client.DownloadResult(3);
    QVERIFY(client.lastRequestFailed());
    QCOMPARE(RequestCount(), 0);
}

void CloudClientTest::settingsFileAndEnvironment()
{
    qunsetenv("TABULO_API_BASE_URL");
    qunsetenv("TABULO_API_KEY");
    {
        QSettings settings(CloudConfiguration::SettingsPath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Cloud/apiBaseUrl"), standIn.baseUrl);
        settings.setValue(QStringLiteral("Cloud/apiKey"), apiKey);
    }
    CloudClient client;
    QVERIFY(client.Login(Email, Password));

    qputenv("TABULO_API_KEY", "another-key");
    client.LoadConfiguration();
    QVERIFY(!client.Login(Email, Password));
    QCOMPARE(HeaderValue(standIn.LastRequest(), QStringLiteral("X-Authorization")),
             QStringLiteral("another-key"));
}

void CloudClientTest::tls_data()
{
    QTest::addColumn<bool>("trustCertificate");
    QTest::newRow("certificate trusted through the CA file") << true;
    QTest::newRow("certificate not trusted") << false;
}

void CloudClientTest::tls()
{
    QFETCH(bool, trustCertificate);
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        QSKIP("openssl is needed to make a certificate");
    QTemporaryDir folder;
    const QString certificate = folder.filePath(QStringLiteral("cert.pem"));
    const QString key = folder.filePath(QStringLiteral("key.pem"));
    QProcess make;
    make.start(openssl, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                         "-nodes", "-keyout", key, "-out", certificate, "-days", "2",
                         "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    QVERIFY(make.waitForFinished());
    QCOMPARE(make.exitCode(), 0);

    StandIn secure;
    QVERIFY(secure.Start(apiKey, {"--tls-cert", certificate, "--tls-key", key}, true));
    UseStandIn(secure.baseUrl, apiKey);
    if (trustCertificate)
        qputenv("TABULO_CA_FILE", QFile::encodeName(certificate));
    CloudClient client;
    QCOMPARE(client.Login(Email, Password), trustCertificate);
    QCOMPARE(client.lastRequestFailed(), !trustCertificate);
}

// The service on this machine is reached directly: with every proxy variable
// pointing at a listener, sign-in, profile and a download still work and
// nothing reaches the listener.
void CloudClientTest::loopbackServiceBypassesProxy()
{
    SilentListener proxy;
    const QByteArray proxyUrl = "http://127.0.0.1:" + QByteArray::number(proxy.port);
    Environment environment;
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        environment.Set(name, proxyUrl);
    environment.Unset("no_proxy");
    environment.Unset("NO_PROXY");
    CloudClient client;
    QVERIFY(client.Login(Email, Password));
    CloudProfile profile;
    QVERIFY(client.GetProfile(profile));
    client.DownloadRtInfo(3);
    QVERIFY(!client.lastRequestFailed());
    QVERIFY(!proxy.Reached());
}

void CloudClientTest::requestTimeLimit_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("limited");
    QTest::newRow("sign-in") << "login" << true;
    QTest::newRow("experiment list") << "list" << true;
    // 14 bytes at 2.5 bytes a second: longer than the limit of API requests.
    QTest::newRow("download") << "download" << false;
}

// A service that answers faster than the stall rule allows but slower than
// anyone would wait: an API request gives up after its overall time limit, a
// download (which may be large) does not.
void CloudClientTest::requestTimeLimit()
{
    QFETCH(QString, request);
    QFETCH(bool, limited);
    qputenv("TABULO_REQUEST_TIMEOUT", "1");
    CloudClient client;
    QVERIFY(client.Login(Email, Password));
    standIn.SetParticipants(3, 1);
    standIn.Misbehave(QStringLiteral("trickle"));
    CloudExperiment experiment;
    if (request == QLatin1String("login"))
        QVERIFY(!client.Login(Email, Password));
    else if (request == QLatin1String("list"))
        QVERIFY(!client.GetAllExperiments());
    else
        QCOMPARE(client.CountParticipants(3, experiment), 1u);
    qunsetenv("TABULO_REQUEST_TIMEOUT");
    QCOMPARE(client.lastRequestFailed(), limited);
    if (limited)
        QCOMPARE(client.lastError(), QString::fromUtf8(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)));
}

void CloudClientTest::monitorStopsTransfer_data()
{
    QTest::addColumn<QString>("request");
    QTest::newRow("sign-in") << "login";
    QTest::newRow("download") << "download";
}

// A transfer asks its monitor while it runs, also while the service is
// silent, and stops when told: a sign-in fails, a download keeps the last
// good file.
void CloudClientTest::monitorStopsTransfer()
{
    QFETCH(QString, request);
    qputenv("TABULO_STALL_TIMEOUT", "30");
    CloudClient client;
    QVERIFY(client.Login(Email, Password));
    client.DownloadResult(3);
    const QString archive = CloudClient::ArchiveFile(3);
    const QByteArray good = ReadAll(archive);
    QVERIFY(good.startsWith("PK"));
    standIn.Misbehave(QStringLiteral("stall"));
    int asked = 0;
    QElapsedTimer clock;
    clock.start();
    client.SetTransferMonitor([&] { return ++asked < 3 && !clock.hasExpired(20000); });
    if (request == QLatin1String("login"))
        QVERIFY(!client.Login(Email, Password));
    else
        client.DownloadResult(3);
    QCOMPARE(asked, 3);
    QVERIFY(client.lastRequestFailed());
    QCOMPARE(client.lastError(), QString::fromUtf8(curl_easy_strerror(CURLE_ABORTED_BY_CALLBACK)));
    QCOMPARE(ReadAll(archive), good);
}

// A request made from the monitor (as a command started by an event that the
// monitor lets run) fails at once and sends nothing; the transfer under way
// goes on undisturbed.
void CloudClientTest::noTransferInsideAnother()
{
    CloudClient client;
    bool inner = true;
    QString innerError;
    client.SetTransferMonitor([&] {
        if (client.IsTransferring() && innerError.isEmpty()) {
            inner = client.GetAllExperiments();
            innerError = client.lastError();
        }
        return true;
    });
    QVERIFY(client.Login(Email, Password));
    QVERIFY(!client.lastRequestFailed());
    QVERIFY(!inner);
    QVERIFY(!innerError.isEmpty());
    QCOMPARE(RequestCount(), 1);
}

void CloudClientTest::oversizedAnswerFails_data()
{
    QTest::addColumn<QString>("request");
    QTest::newRow("sign-in") << "login";
    QTest::newRow("profile") << "profile";
}

// An answer beyond the size limit is not taken in (it would be the whole
// answer only after gigabytes): the request fails through "success".
void CloudClientTest::oversizedAnswerFails()
{
    QFETCH(QString, request);
    CloudClient client;
    QVERIFY(client.Login(Email, Password));
    standIn.Misbehave(QStringLiteral("oversized"));
    CloudProfile profile;
    profile.email = QStringLiteral("kept@example.org");
    if (request == QLatin1String("login")) {
        QVERIFY(!client.Login(Email, Password));
        QVERIFY(client.authHeader().isEmpty());
    } else {
        QVERIFY(!client.GetProfile(profile));
        QCOMPARE(profile.email, QStringLiteral("kept@example.org"));
    }
    QVERIFY(client.lastRequestFailed());
    QVERIFY2(client.lastError().contains(QLatin1String("64 MiB")), qPrintable(client.lastError()));
}

void CloudClientTest::controlRequestsNeedTheKey_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("header");
    for (const QString &path : {"/__stats", "/__reset", "/__control?misbehave=refuse"}) {
        QTest::newRow(qPrintable(path + QStringLiteral(" without a key"))) << path << QByteArray();
        QTest::newRow(qPrintable(path + QStringLiteral(" with another key")))
            << path << QByteArray("X-Authorization: ") + QByteArray(64, 'x');
    }
}

// The stand-in records the keys and passwords it was sent: only a caller
// that knows the key may read them, or change how it behaves.
void CloudClientTest::controlRequestsNeedTheKey()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, header);
    CloudClient client;
    QVERIFY(client.Login(Email, Password));
    const QPair<long, QByteArray> answer =
        Fetch(QString(standIn.baseUrl).replace(QStringLiteral("/api/"), path), header);
    QCOMPARE(answer.first, 401L);
    QVERIFY(!answer.second.contains(apiKey.toUtf8()));
    QVERIFY(!answer.second.contains("ulo"));
    QCOMPARE(standIn.Requests().size(), 1);
    QVERIFY(client.Login(Email, Password));
}

void CloudClientTest::noSecretInAnyOutput()
{
    CapturedOutput capture;
    QStringList errors;
    {
        CloudClient client;
        client.Login(Email, "wrong");
        client.Login(Email, Password);
        CloudProfile profile;
        client.GetProfile(profile);
        client.GetAllExperiments();
        CloudExperiment experiment;
        client.CountParticipants(3, experiment);
        for (const QString &mode : {"refuse", "garbage", "status500", "cut"}) {
            standIn.Misbehave(mode);
            client.Login(Email, Password);
            errors << client.lastError();
            client.DownloadResult(3);
            errors << client.lastError();
        }
        UseStandIn(QStringLiteral("http://cloud.example.org/api/"), apiKey);
        client.LoadConfiguration();
        client.Login(Email, Password);
        errors << client.lastError();
    }
    const QByteArray output = capture.Finish() + errors.join(QLatin1Char('\n')).toUtf8()
        + standIn.Output();
    QVERIFY(!output.contains(Password));
    QVERIFY(!output.contains(apiKey.toUtf8()));
}

QTEST_GUILESS_MAIN(CloudClientTest)
#include "tst_cloudclient.moc"
