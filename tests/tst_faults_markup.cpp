// Texts from data files, archives, the service and the settings that look
// like markup: the window shows them as they stand and never lets the
// toolkit read them as rich text (a picture of "/dev/zero" would read
// gigabytes; the pictures here name a file that does not exist).

#include "app/mainwindow.h"
#include "app/widgetprompts.h"
#include "rawtable/mainmodel.h"
#include "rawtable/resources.h"
#include "ui_mainwindow.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

namespace {

// True when `label` shows `text` character for character: the width it asks
// for holds the whole text, markup included.
bool ShowsAsItStands(QLabel *label, const QString &text)
{
    return label->text() == text && label->textFormat() == Qt::PlainText
           && label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(text);
}

// The link targets of a rich text, in order.
QStringList LinkTargets(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    QStringList targets;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QString href = it.fragment().charFormat().anchorHref();
            if (!href.isEmpty() && !targets.contains(href))
                targets.append(href);
        }
    }
    return targets;
}

} // namespace

class FaultsMarkupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { InitResources(); }
    void experimentName_data();
    void experimentName();
    void signedInUser();
    void messageBox();
    void websiteAddress();
};

void FaultsMarkupTest::experimentName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("combined");
    const QString picture = QStringLiteral("<img src=\"no-such-picture.png\">");
    QTest::newRow("a picture") << picture << false;
    QTest::newRow("bold text") << QStringLiteral("<b>Stroop</b> task") << false;
    QTest::newRow("an entity") << QStringLiteral("Stroop &amp; Flanker") << false;
    QTest::newRow("a picture in a combined view") << picture << true;
}

void FaultsMarkupTest::experimentName()
{
    QFETCH(QString, name);
    QFETCH(bool, combined);
    WindowFixture fixture;
    const QString a = fixture.WriteStudyFile(QStringLiteral("a.txt"), name, 4);
    const QString b = fixture.WriteStudyFile(QStringLiteral("b.txt"), name, 4);
    QVERIFY(fixture.window().OpenFiles({a, b}));
    if (combined) {
        fixture.ui().fileNamesList->item(0)->setSelected(true);
        fixture.ui().fileNamesList->item(1)->setSelected(true);
        QCOMPARE(fixture.model()->AllRowCount(), 8);
    }
    QVERIFY(ShowsAsItStands(fixture.ui().label_xpt_filename, name));
}

// The window puts the e-mail address of the signed-in profile into this
// label as the service sent it.
void FaultsMarkupTest::signedInUser()
{
    WindowFixture fixture;
    const QString email = QStringLiteral("<img src=\"no-such-picture.png\">@example.org");
    fixture.ui().label_current_user->setText(email);
    QVERIFY(ShowsAsItStands(fixture.ui().label_current_user, email));
}

// Messages quote file names and texts of files and the service.
void FaultsMarkupTest::messageBox()
{
    const QString text = QStringLiteral("Data successfully written to /tmp/<b>merged</b>.txt.");
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    QTimer::singleShot(0, [&]() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown = box->text();
        format = box->textFormat();
        box->button(QMessageBox::Ok)->click();
    });
    WidgetPrompts().Information(nullptr, QStringLiteral("Tavrin Tabulo"), text);
    QCOMPARE(shown, text);
    QCOMPARE(format, Qt::PlainText);
}

// The About box's link is the program's own rich text; the configured
// address goes into it as text, so that it stays the link's whole target.
void FaultsMarkupTest::websiteAddress()
{
    const QByteArray address =
        "https://lab.example/?a=1&b=\"><img src=\"no-such-picture.png\"><a href=\"";
    qputenv("TABULO_WEBSITE_URL", address);
    WindowFixture fixture;
    qunsetenv("TABULO_WEBSITE_URL");
    auto *label = fixture.window().About()->findChild<QLabel *>(QStringLiteral("label_2"));
    QVERIFY(label);
    QCOMPARE(label->textFormat(), Qt::RichText);
    QCOMPARE(LinkTargets(label->text()), QStringList{QString::fromUtf8(address)});
    QVERIFY(!label->text().contains(QLatin1String("<img")));
}

QTEST_MAIN(FaultsMarkupTest)
#include "tst_faults_markup.moc"
