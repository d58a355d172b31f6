// Start-up, settings, the event filter and keyboard navigation of the headers.

#include "app/mainwindow.h"
#include "rawtable/mainmodel.h"
#include "ui_mainwindow.h"
#include "windowfixture.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSettings>
#include <QTest>

class MainWindowShellTest : public QObject
{
    Q_OBJECT

private:
    static QList<int> FirstVisualColumns(MainWindow &window, int count)
    {
        QList<int> order;
        const QHeaderView *header = window.Form()->rawDataView->horizontalHeader();
        for (int i = 0; i < count; ++i)
            order.append(header->logicalIndex(i));
        return order;
    }

private Q_SLOTS:
    void firstStartUsesThreeQuartersOfTheScreen()
    {
        WindowFixture fixture;
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // Never below the window's minimum size.
        QCOMPARE(fixture.window().size(),
                 QSize(available.width() * 3 / 4, available.height() * 3 / 4)
                     .expandedTo(fixture.window().minimumSize()));
        QVERIFY(fixture.window().LastDir().isEmpty());
        QCOMPARE(fixture.window().windowTitle(), QStringLiteral("Tabulo 4"));
        QCOMPARE(FirstVisualColumns(fixture.window(), 13),
                 QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    }

    void firstStartIsCentredOnTheScreen()
    {
        WindowFixture fixture;
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint offset = fixture.window().frameGeometry().center() - available.center();
        // The frame is not known before the window is shown: it may shift the
        // window by up to its own width.
        const QSize frame = fixture.window().frameGeometry().size() - fixture.window().size();
        QVERIFY2(qAbs(offset.x()) <= frame.width() / 2 + 1
                     && qAbs(offset.y()) <= frame.height() / 2 + 1,
                 qPrintable(QStringLiteral("off centre by %1, %2").arg(offset.x()).arg(offset.y())));
    }

    // The window's members are built before the names are needed; none of
    // them may touch a settings store under the names of another program.
    void nothingIsStoredBeforeTheApplicationNamesAreSet()
    {
        TestFiles folder;
        IsolateSettings(folder.Folder() + QStringLiteral("/settings"));
        QCoreApplication::setOrganizationName(QStringLiteral("Elsewhere"));
        QCoreApplication::setApplicationName(QStringLiteral("Another program"));
        const QString foreign = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QVERIFY(!QFileInfo::exists(foreign));
        {
            ScriptedPrompts prompts;
            MainWindow window;
            QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Tabulo"));
        }
        QVERIFY2(!QFileInfo::exists(foreign), qPrintable(foreign));
    }

    void placeholderGridIsBlankWithoutRowNumbers()
    {
        WindowFixture fixture;
        QAbstractItemModel *model = fixture.ui().rawDataView->model();
        QCOMPARE(model, static_cast<QAbstractItemModel *>(fixture.window().PlaceholderModel()));
        QCOMPARE(model->rowCount(), 50);
        QCOMPARE(model->columnCount(), 50);
        QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QString());
        QCOMPARE(model->data(model->index(3, 3)).toString(), QString());
        QCOMPARE(fixture.ui().tab_cloud_or_local_files->currentIndex(), 1);
        QVERIFY(!fixture.ui().specificBasisDropDown->isVisible());
    }

    void columnOrderIsRestored_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("2, 0, 1") << QVariantMap{{"0", 2}, {"1", 0}, {"2", 1}}
                                 << QList<int>{2, 0, 1, 3, 4};
        QTest::newRow("repeated value") << QVariantMap{{"0", 2}, {"1", 2}}
                                        << QList<int>{2, 1, 0, 3, 4};
        QTest::newRow("13 or more ignored") << QVariantMap{{"0", 13}, {"1", 40}, {"2", 0}}
                                            << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("negative ignored") << QVariantMap{{"0", -1}, {"1", 3}}
                                          << QList<int>{0, 3, 2, 1, 4};
    }

    void columnOrderIsRestored()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QList<int>, order);
        TestFiles folder;
        IsolateSettings(folder.Folder() + QStringLiteral("/settings"));
        {
            QSettings settings(QStringLiteral("Tavrin"), QStringLiteral("Tabulo"));
            settings.beginGroup(QStringLiteral("ColumnOrder"));
            for (auto it = stored.cbegin(); it != stored.cend(); ++it)
                settings.setValue(it.key(), it.value());
        }
        ScriptedPrompts prompts;
        MainWindow window;
        QCOMPARE(FirstVisualColumns(window, order.size()), order);
    }

    void closingSavesWindowSettings()
    {
        TestFiles folder;
        IsolateSettings(folder.Folder() + QStringLiteral("/settings"));
        ScriptedPrompts prompts;
        {
            MainWindow window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.resize(900, 500);
            window.Form()->rawDataView->horizontalHeader()->swapSections(0, 2);
            window.close();
        }
        QSettings settings(QStringLiteral("Tavrin"), QStringLiteral("Tabulo"));
        QCOMPARE(settings.value(QStringLiteral("MainWindow/size")).toSize(), QSize(900, 500));
        QVERIFY(settings.contains(QStringLiteral("MainWindow/pos")));
        QCOMPARE(settings.value(QStringLiteral("MainWindow/dir")).toString(), QString());
        QCOMPARE(settings.value(QStringLiteral("ColumnOrder/0")).toInt(), 2);
        QCOMPARE(settings.value(QStringLiteral("ColumnOrder/2")).toInt(), 0);
        QCOMPARE(settings.value(QStringLiteral("ColumnOrder/12")).toInt(), 12);

        const QPoint saved = settings.value(QStringLiteral("MainWindow/pos")).toPoint();
        MainWindow again;
        QCOMPARE(again.size(), QSize(900, 500));
        QCOMPARE(again.pos(), saved);
        QCOMPARE(FirstVisualColumns(again, 3), QList<int>({2, 1, 0}));
    }

    void clickBelowTheLastListItemKeepsTheSelection()
    {
        WindowFixture fixture;
        const QString a = fixture.WriteStudyFile(QStringLiteral("a.txt"), QStringLiteral("X"), 4);
        const QString b = fixture.WriteStudyFile(QStringLiteral("b.txt"), QStringLiteral("X"), 6);
        QVERIFY(fixture.window().OpenFiles({a, b}));
        QListWidget *list = fixture.ui().fileNamesList;
        DataFile *before = fixture.focused();
        const QPoint below = list->visualItemRect(list->item(1)).bottomLeft() + QPoint(5, 40);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, below);
        QCOMPARE(list->selectedItems().size(), 1);
        QCOMPARE(fixture.focused(), before);

        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(1)).center());
        QCOMPARE(list->currentRow(), 1);
        QCOMPARE(fixture.focused(), fixture.window().Files().at(1));
    }

    void pressOnTableEnablesFlagSelectionOnlyOverACell()
    {
        WindowFixture fixture;
        QVERIFY(fixture.window().OpenFiles(
            {fixture.WriteStudyFile(QStringLiteral("a.txt"), QStringLiteral("X"), 3)}));
        QTableView *view = fixture.ui().rawDataView;
        QVERIFY(!fixture.ui().actionFlag_Selection->isEnabled());
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->visualRect(view->model()->index(1, 2)).center());
        QVERIFY(fixture.ui().actionFlag_Selection->isEnabled());
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(5, view->viewport()->height() - 3));
        QVERIFY(!fixture.ui().actionFlag_Selection->isEnabled());
    }

    void arrowKeysOnAFocusedColumnHeader()
    {
        WindowFixture fixture;
        QVERIFY(fixture.window().OpenFiles(
            {fixture.WriteStudyFile(QStringLiteral("a.txt"), QStringLiteral("X"), 5)}));
        QTableView *view = fixture.ui().rawDataView;
        QHeaderView *header = view->horizontalHeader();

        // Right moves to row 0 of the next column and gives focus to the table.
        view->selectColumn(4);
        header->setFocus();
        QTest::keyClick(header, Qt::Key_Right);
        QCOMPARE(view->currentIndex().row(), 0);
        QCOMPARE(view->currentIndex().column(), 5);
        QCOMPARE(view->selectionModel()->selectedIndexes().size(), 1);
        QVERIFY(view->hasFocus());

        // Shift+Right extends the column selection.
        view->clearSelection();
        view->selectColumn(4);
        header->setFocus();
        QTest::keyPress(header, Qt::Key_Shift);
        QTest::keyClick(header, Qt::Key_Right, Qt::ShiftModifier);
        QList<int> columns;
        for (const QModelIndex &index : view->selectionModel()->selectedColumns(0))
            columns.append(index.column());
        std::sort(columns.begin(), columns.end());
        QCOMPARE(columns, QList<int>({4, 5}));

        // From 4 to 6 (anchor 4), Shift+Left shrinks from the right end.
        QTest::keyClick(header, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(header, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyRelease(header, Qt::Key_Shift);
        columns.clear();
        for (const QModelIndex &index : view->selectionModel()->selectedColumns(0))
            columns.append(index.column());
        std::sort(columns.begin(), columns.end());
        QCOMPARE(columns, QList<int>({4, 5}));
    }

    void aboutDialogHasAFixedSize()
    {
        WindowFixture fixture;
        fixture.window().OpenAboutDialog();
        QDialog *about = fixture.window().About();
        QVERIFY(about->isVisible());
        QCOMPARE(about->minimumSize(), about->maximumSize());
        QCOMPARE(about->windowTitle(), QStringLiteral("About Tabulo 4"));
    }

    // The link shows the address it opens, whatever address is configured.
    void aboutLinkShowsTheConfiguredAddress_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("target");
        QTest::newRow("default") << QString() << "www.tavrin.com" << "https://www.tavrin.com/";
        QTest::newRow("own address") << "https://lab.example.org/tabulo/" << "lab.example.org/tabulo"
                                     << "https://lab.example.org/tabulo/";
        QTest::newRow("markup stays text") << "https://a.example/?q=<b>&r=\"x\""
                                           << "a.example/?q=<b>&r=\"x\""
                                           << "https://a.example/?q=<b>&r=\"x\"";
    }

    void aboutLinkShowsTheConfiguredAddress()
    {
        QFETCH(QString, configured);
        QFETCH(QString, shown);
        QFETCH(QString, target);
        if (configured.isEmpty())
            qunsetenv("TABULO_WEBSITE_URL");
        else
            qputenv("TABULO_WEBSITE_URL", configured.toUtf8());
        WindowFixture fixture;
        qunsetenv("TABULO_WEBSITE_URL");
        const auto *label = fixture.window().About()->findChild<QLabel *>(QStringLiteral("label_2"));
        QVERIFY(label);
        QTextDocument document;
        document.setHtml(label->text());
        QVERIFY(document.toPlainText().endsWith(shown));
        QStringList anchors;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
                if (fragment.fragment().charFormat().isAnchor())
                    anchors.append(fragment.fragment().charFormat().anchorHref());
        QCOMPARE(anchors, QStringList({target}));
    }
};

QTEST_MAIN(MainWindowShellTest)
#include "tst_mainwindow_shell.moc"
