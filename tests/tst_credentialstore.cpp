#include "cloud/cloudconfiguration.h"
#include "cloud/credentialstore.h"
#include "storeentry.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString Email = QStringLiteral("ada@example.org");
const char WithoutStoreVariable[] = "TABULO_TEST_WITHOUT_STORE";

// QSKIP leaves the function it stands in, so it cannot sit in a helper.
#define SKIP_WITHOUT_STORE()                                                      \
    if (!storeAvailable)                                                          \
    QSKIP("No Secret Service is reachable (run through tools/test.sh)")

QVariant SettingsValue(const QString &key)
{
    return QSettings(CloudConfiguration::SettingsPath(), QSettings::IniFormat).value(key);
}

void SetSettingsValue(const QString &key, const QString &value)
{
    QSettings(CloudConfiguration::SettingsPath(), QSettings::IniFormat).setValue(key, value);
}

} // namespace

class CredentialStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void passwordIsKeptInTheStore_data();
    void passwordIsKeptInTheStore();
    void fallbackPasswordMovesIntoTheStore();
    void storeWinsOverFallback();
    void withoutStoreNothingIsRemembered();

private:
    QTemporaryDir home;
    bool storeAvailable = false;
};

void CredentialStoreTest::initTestCase()
{
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Tavrin"));
    // Its own entry in the store, so that a developer's remembered password survives the test.
    QCoreApplication::setApplicationName(QStringLiteral("Tabulo Test"));
    storeAvailable = StoreEntry::Answers();
}

void CredentialStoreTest::init()
{
    QFile::remove(CloudConfiguration::SettingsPath());
    if (storeAvailable)
        QVERIFY(StoreEntry::Forget());
}

void CredentialStoreTest::cleanupTestCase()
{
    if (storeAvailable)
        QVERIFY(StoreEntry::Forget());
}

void CredentialStoreTest::passwordIsKeptInTheStore_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("quote and backslash") << QStringLiteral("tab\"ulo\\pass");
    QTest::newRow("letters beyond ASCII") << QStringLiteral("p\u00e4ssw\u00f6rd \u2603");
}

void CredentialStoreTest::passwordIsKeptInTheStore()
{
    SKIP_WITHOUT_STORE();
    QFETCH(QString, password);
    RememberedSignIn::Remember(Email, password);
    QCOMPARE(RememberedSignIn::Email(), Email);
    QCOMPARE(RememberedSignIn::Password(), password);
    QCOMPARE(StoreEntry::Read(), password);
    QVERIFY(!SettingsValue(QStringLiteral("Cloud/pw")).isValid());
    QVERIFY(QFile::exists(CloudConfiguration::SettingsPath()));
    QCOMPARE(FilesHolding(home.path(), password), QStringList());
}

void CredentialStoreTest::fallbackPasswordMovesIntoTheStore()
{
    SKIP_WITHOUT_STORE();
    SetSettingsValue(QStringLiteral("Cloud/pw"), QStringLiteral("from an older version"));
    QCOMPARE(RememberedSignIn::Password(), QStringLiteral("from an older version"));

    RememberedSignIn::Remember(Email, QStringLiteral("from an older version"));
    QVERIFY(!SettingsValue(QStringLiteral("Cloud/pw")).isValid());
    QCOMPARE(StoreEntry::Read(), QStringLiteral("from an older version"));
    QCOMPARE(RememberedSignIn::Password(), QStringLiteral("from an older version"));
    QCOMPARE(FilesHolding(home.path(), QStringLiteral("from an older version")), QStringList());
}

void CredentialStoreTest::storeWinsOverFallback()
{
    SKIP_WITHOUT_STORE();
    RememberedSignIn::Remember(Email, QStringLiteral("current"));
    SetSettingsValue(QStringLiteral("Cloud/pw"), QStringLiteral("stale"));
    QCOMPARE(RememberedSignIn::Password(), QStringLiteral("current"));
}

// Runs in a child process whose session bus does not exist.
void CredentialStoreTest::withoutStoreNothingIsRemembered()
{
    if (!qEnvironmentVariableIsSet(WithoutStoreVariable)) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(WithoutStoreVariable), QStringLiteral("1"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("withoutStoreNothingIsRemembered")});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 output.constData());
        return;
    }
    QVERIFY(!storeAvailable);
    RememberedSignIn::Remember(Email, QStringLiteral("not kept"));
    QCOMPARE(RememberedSignIn::Email(), Email);
    QCOMPARE(RememberedSignIn::Password(), QString());
    QCOMPARE(FilesHolding(home.path(), QStringLiteral("not kept")), QStringList());

    SetSettingsValue(QStringLiteral("Cloud/pw"), QStringLiteral("from an older version"));
    QCOMPARE(RememberedSignIn::Password(), QStringLiteral("from an older version"));
    RememberedSignIn::Remember(Email, QStringLiteral("from an older version"));
    QCOMPARE(RememberedSignIn::Password(), QString());
    QCOMPARE(FilesHolding(home.path(), QStringLiteral("from an older version")), QStringList());
}

QTEST_GUILESS_MAIN(CredentialStoreTest)
#include "tst_credentialstore.moc"
