// Faults of the cloud service as the Cloud tab meets them: a service that
// refuses, stalls, trickles, closes mid-body, answers 500, HTML, bytes that
// are no JSON, JSON of the wrong types or an answer of endless size ends in
// the page or fallback the tab defines.

#include "app/mainwindow.h"
#include "rawtable/resources.h"
#include "ui_mainwindow.h"
#include "standin.h"
#include "windowfixture.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

namespace {

const QByteArray ApiKey(64, 'K');

const QString ErrorConnecting =
    QStringLiteral("An error occurred, Tabulo was not able to connect to Quorvex Cloud.");

} // namespace

class FaultsServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void signInFails_data();
    void signInFails();
    void listFails_data();
    void listFails();
    void profileFails_data();
    void profileFails();
    void participantCountFails_data();
    void participantCountFails();
    void resultArchiveFails_data();
    void resultArchiveFails();

private:
    // Signs in on the Cloud tab of `fixture` against a service misbehaving
    // with `mode` for the requests under `only`.
    bool SignIn(WindowFixture &fixture, StandIn &service, const QString &mode,
                const QString &only);
    static void AddModes(const QStringList &modes);
};

void FaultsServiceTest::initTestCase()
{
    InitResources();
    qputenv("TABULO_API_KEY", ApiKey);
    qputenv("TABULO_CONNECT_TIMEOUT", "2");
    qputenv("TABULO_STALL_TIMEOUT", "2");
    qputenv("TABULO_REQUEST_TIMEOUT", "2");
}

bool FaultsServiceTest::SignIn(WindowFixture &fixture, StandIn &service,
                               const QString &mode, const QString &only)
{
    // The stand-in misbehaves from the start, for the requests below `only`.
    if (!service.Start(QString::fromLatin1(ApiKey),
                       {QStringLiteral("--misbehave"), mode, QStringLiteral("--only"), only}))
        return false;
    qputenv("TABULO_API_BASE_URL", service.baseUrl.toUtf8());
    fixture.ui().tab_cloud_or_local_files->setCurrentIndex(0);
    fixture.ui().edit_subscriber_email->setText(QStringLiteral("ada@example.org"));
    fixture.ui().edit_subscriber_pwd->setText(QStringLiteral("tab\"ulo\\pass"));
    fixture.window().CloudLogin();
    return true;
}

void FaultsServiceTest::AddModes(const QStringList &modes)
{
    QTest::addColumn<QString>("mode");
    for (const QString &mode : modes)
        QTest::newRow(qPrintable(mode)) << mode;
}

void FaultsServiceTest::signInFails_data()
{
    AddModes({"refuse", "garbage", "status500", "html", "stall", "trickle", "cut", "oversized"});
}

// Any failed sign-in shows the connection error and stays on the sign-in form.
void FaultsServiceTest::signInFails()
{
    QFETCH(QString, mode);
    WindowFixture fixture;
    StandIn service;
    QVERIFY(SignIn(fixture, service, mode, QStringLiteral("user/v1/login")));
    Ui::MainWindow &ui = fixture.ui();
    QCOMPARE(ui.stack_login_progress->currentWidget(), ui.page_error_connecting);
    QCOMPARE(ui.page_error_connecting->findChild<QLabel *>()->text(), ErrorConnecting);
    QCOMPARE(ui.stack_cloud->currentWidget(), ui.page_cloud_login);
    QCOMPARE(ui.edit_subscriber_email->text(), QStringLiteral("ada@example.org"));
}

void FaultsServiceTest::listFails_data()
{
    AddModes({"refuse", "garbage", "status500", "html", "stall", "trickle", "cut", "oversized",
              "wrongtypes"});
}

// A list that cannot be read after a good sign-in shows the chooser with no
// experiments; a list of the wrong types still lists its names.
void FaultsServiceTest::listFails()
{
    QFETCH(QString, mode);
    WindowFixture fixture;
    StandIn service;
    QVERIFY(SignIn(fixture, service, mode, QStringLiteral("user/v1/get-all-experiments")));
    Ui::MainWindow &ui = fixture.ui();
    QCOMPARE(ui.stack_cloud->currentWidget(), ui.page_cloud_options);
    QCOMPARE(ui.stack_login_progress->currentIndex(), 0);
    if (mode == QLatin1String("wrongtypes")) {
        QCOMPARE(ui.list_of_cloud_experiments->count(), 4);
        return;
    }
    QCOMPARE(ui.list_of_cloud_experiments->count(), 0);
    QCOMPARE(ui.stack_xpt_info->currentWidget(), ui.page_no_published_experiments);
    QCOMPARE(ui.list_of_cloud_experiments->currentRow(), -1);
}

void FaultsServiceTest::profileFails_data()
{
    AddModes({"garbage", "status500", "stall", "trickle", "cut", "oversized"});
}

// A profile that cannot be read leaves the signed-in user as it was (nobody).
void FaultsServiceTest::profileFails()
{
    QFETCH(QString, mode);
    WindowFixture fixture;
    StandIn service;
    QVERIFY(SignIn(fixture, service, mode, QStringLiteral("user/v1/profile")));
    Ui::MainWindow &ui = fixture.ui();
    QCOMPARE(ui.stack_cloud->currentWidget(), ui.page_cloud_options);
    QCOMPARE(ui.label_current_user->text(), QString());
    QCOMPARE(ui.list_of_cloud_experiments->count(), 4);
}

void FaultsServiceTest::participantCountFails_data()
{
    AddModes({"refuse", "status500", "stall", "cut"});
}

// Without its run-time information file an experiment counts no participants.
void FaultsServiceTest::participantCountFails()
{
    QFETCH(QString, mode);
    WindowFixture fixture;
    StandIn service;
    QVERIFY(SignIn(fixture, service, mode, QStringLiteral("user/v1/download-rtinfo-file")));
    Ui::MainWindow &ui = fixture.ui();
    QCOMPARE(ui.list_of_cloud_experiments->count(), 4);
    ui.list_of_cloud_experiments->setCurrentRow(0);
    QCOMPARE(ui.label_participants_refresh->text(), QStringLiteral("No data collected yet"));
    QVERIFY(!ui.btn_select_xpt->isEnabled());
    QVERIFY(!ui.btn_export->isEnabled());
}

void FaultsServiceTest::resultArchiveFails_data()
{
    AddModes({"refuse", "garbage", "status500", "html", "stall", "cut"});
}

// A result archive that cannot be downloaded or read opens no data files.
void FaultsServiceTest::resultArchiveFails()
{
    QFETCH(QString, mode);
    WindowFixture fixture;
    StandIn service;
    QVERIFY(SignIn(fixture, service, mode, QStringLiteral("user/v1/download-result")));
    Ui::MainWindow &ui = fixture.ui();
    ui.list_of_cloud_experiments->setCurrentRow(0);
    QVERIFY(ui.btn_select_xpt->isEnabled());
    fixture.window().OpenCloudFiles();
    QVERIFY(fixture.window().Files().empty());
    QCOMPARE(ui.list_cloud_filenames->count(), 0);
}

QTEST_MAIN(FaultsServiceTest)
#include "tst_faults_service.moc"
