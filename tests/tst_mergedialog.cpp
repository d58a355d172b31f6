#include "dialogs/mergedialog.h"
#include "ui_mergedialog.h"

#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(MergeRows)

class MergeDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void window();
    void rowCounts();
    void noFlaggedRowsFallsBackToAllRows();
    void flaggedRowsKeepUsersChoice();
    void noHiddenRowsDisablesIncludeHidden();
    void hiddenRowsKeepCheckState();
    void transposeIgnoresCounts();
    void clicksSetOptions_data();
    void clicksSetOptions();
    void cancelHidesDialog();
    void mergeButtonLeftToWindow();

private:
    Ui::MergeDialog *Form() const { return dialog->Form(); }
    // Buttons stretch across the layout; only their indicator and text take clicks.
    static void ClickIndicator(QWidget *button);

    MergeDialog *dialog = nullptr;
};

void MergeDialogTest::init()
{
    dialog = new MergeDialog;
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
}

void MergeDialogTest::cleanup()
{
    delete dialog;
}

void MergeDialogTest::ClickIndicator(QWidget *button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
}

void MergeDialogTest::window()
{
    QCOMPARE(dialog->objectName(), QStringLiteral("MergeDialog"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Merge Options"));
    // The form's size; showing the dialog may grow it to fit larger fonts.
    QCOMPARE(MergeDialog().size(), QSize(413, 319));
    QVERIFY(dialog->isModal());
    const Qt::WindowFlags flags = dialog->windowFlags();
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinMaxButtonsHint));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));

    QVERIFY(!Form()->radioButton->isEnabled());
    QVERIFY(!Form()->radioButton_2->isEnabled());
    QVERIFY(Form()->radioButton_3->isChecked());
    QVERIFY(!Form()->checkBox_2->isEnabled());
    QCOMPARE(dialog->findChildren<QWidget *>(QStringLiteral("rows")).size(), 2);
    QCOMPARE(dialog->RowSelection(), AllRows);
    QVERIFY(!dialog->IncludeHidden());
    QVERIFY(!dialog->Transpose());
}

void MergeDialogTest::rowCounts()
{
    dialog->UpdateCounts(10, 3, 0);

    QVERIFY(Form()->radioButton->isEnabled());
    QVERIFY(Form()->radioButton_2->isEnabled());
    QCOMPARE(Form()->label_3->text(), QStringLiteral("(10)"));
    QCOMPARE(Form()->label_2->text(), QStringLiteral("(3)"));
    QCOMPARE(Form()->label_4->text(), QStringLiteral("(7)"));
}

void MergeDialogTest::noFlaggedRowsFallsBackToAllRows()
{
    dialog->UpdateCounts(10, 3, 0);
    ClickIndicator(Form()->radioButton);
    QCOMPARE(dialog->RowSelection(), FlaggedOnly);

    dialog->UpdateCounts(8, 0, 0);

    QVERIFY(!Form()->radioButton->isEnabled());
    QVERIFY(!Form()->radioButton_2->isEnabled());
    QVERIFY(Form()->radioButton_3->isChecked());
    QCOMPARE(dialog->RowSelection(), AllRows);
    QVERIFY(Form()->label_3->text().isEmpty());
    QVERIFY(Form()->label_2->text().isEmpty());
    QVERIFY(Form()->label_4->text().isEmpty());
}

void MergeDialogTest::flaggedRowsKeepUsersChoice()
{
    dialog->UpdateCounts(10, 3, 0);
    ClickIndicator(Form()->radioButton_2);

    dialog->UpdateCounts(20, 5, 0);

    QVERIFY(Form()->radioButton_2->isChecked());
    QCOMPARE(dialog->RowSelection(), UnflaggedOnly);
    QCOMPARE(Form()->label_4->text(), QStringLiteral("(15)"));
}

void MergeDialogTest::noHiddenRowsDisablesIncludeHidden()
{
    dialog->UpdateCounts(10, 0, 2);
    ClickIndicator(Form()->checkBox_2);
    QVERIFY(dialog->IncludeHidden());

    dialog->UpdateCounts(10, 0, 0);

    QVERIFY(!Form()->checkBox_2->isChecked());
    QVERIFY(!Form()->checkBox_2->isEnabled());
    QVERIFY(!dialog->IncludeHidden());
    QVERIFY(Form()->label_6->text().isEmpty());
}

void MergeDialogTest::hiddenRowsKeepCheckState()
{
    dialog->UpdateCounts(10, 0, 2);
    QVERIFY(Form()->checkBox_2->isEnabled());
    QVERIFY(!Form()->checkBox_2->isChecked());
    QCOMPARE(Form()->label_6->text(), QStringLiteral("(2)"));
    ClickIndicator(Form()->checkBox_2);

    dialog->UpdateCounts(10, 0, 4);

    QVERIFY(Form()->checkBox_2->isEnabled());
    QVERIFY(Form()->checkBox_2->isChecked());
    QVERIFY(dialog->IncludeHidden());
    QCOMPARE(Form()->label_6->text(), QStringLiteral("(4)"));
}

void MergeDialogTest::transposeIgnoresCounts()
{
    ClickIndicator(Form()->checkBox);
    dialog->UpdateCounts(0, 0, 0);

    QVERIFY(Form()->checkBox->isChecked());
    QVERIFY(dialog->Transpose());
}

void MergeDialogTest::clicksSetOptions_data()
{
    QTest::addColumn<QStringList>("clicked");
    QTest::addColumn<MergeRows>("rowSelection");
    QTest::addColumn<bool>("includeHidden");
    QTest::addColumn<bool>("transpose");

    QTest::newRow("flagged only") << QStringList{"radioButton"} << FlaggedOnly << false << false;
    QTest::newRow("unflagged only") << QStringList{"radioButton_2"} << UnflaggedOnly << false
                                    << false;
    QTest::newRow("back to all rows") << QStringList{"radioButton", "radioButton_3"} << AllRows
                                      << false << false;
    QTest::newRow("include hidden") << QStringList{"checkBox_2"} << AllRows << true << false;
    QTest::newRow("include hidden twice") << QStringList{"checkBox_2", "checkBox_2"} << AllRows
                                          << false << false;
    QTest::newRow("transpose") << QStringList{"checkBox"} << AllRows << false << true;
    QTest::newRow("flagged, hidden, transposed")
        << QStringList{"radioButton", "checkBox_2", "checkBox"} << FlaggedOnly << true << true;
}

void MergeDialogTest::clicksSetOptions()
{
    QFETCH(QStringList, clicked);
    QFETCH(MergeRows, rowSelection);
    QFETCH(bool, includeHidden);
    QFETCH(bool, transpose);

    dialog->UpdateCounts(10, 3, 2);
    for (const QString &name : clicked)
        ClickIndicator(dialog->findChild<QWidget *>(name));

    QCOMPARE(dialog->RowSelection(), rowSelection);
    QCOMPARE(dialog->IncludeHidden(), includeHidden);
    QCOMPARE(dialog->Transpose(), transpose);
}

void MergeDialogTest::cancelHidesDialog()
{
    QTest::mouseClick(Form()->pushButton, Qt::LeftButton);
    QVERIFY(dialog->isHidden());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
}

void MergeDialogTest::mergeButtonLeftToWindow()
{
    QCOMPARE(dialog->MergeButton(), Form()->pushButton_2);
    QCOMPARE(dialog->MergeButton()->text(), QStringLiteral("Merge..."));
    QVERIFY(!dialog->MergeButton()->autoDefault());
    QVERIFY(!Form()->pushButton->autoDefault());

    // The window writes the file and closes the dialog; on its own the button does nothing.
    QTest::mouseClick(dialog->MergeButton(), Qt::LeftButton);
    QVERIFY(dialog->isVisible());
}

QTEST_MAIN(MergeDialogTest)
#include "tst_mergedialog.moc"
