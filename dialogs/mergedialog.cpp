#include "dialogs/mergedialog.h"
#include "ui_mergedialog.h"

namespace {

QString CountText(int count)
{
    return QStringLiteral("(%1)").arg(count);
}

} // namespace

MergeDialog::MergeDialog(QWidget *parent)
    : QDialog(parent), ui(new Ui::MergeDialog)
{
    ui->setupUi(this);
    // Designer wants unique names; both frames share the one "rows" frame style.
    ui->rows_2->setObjectName(QStringLiteral("rows"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    connect(ui->pushButton, SIGNAL(clicked()), this, SLOT(reject()));
    connect(ui->radioButton, SIGNAL(clicked()), this, SLOT(UpdateOptions()));
    connect(ui->radioButton_2, SIGNAL(clicked()), this, SLOT(UpdateOptions()));
    connect(ui->radioButton_3, SIGNAL(clicked()), this, SLOT(UpdateOptions()));
    connect(ui->checkBox_2, SIGNAL(clicked()), this, SLOT(UpdateOptions()));
    connect(ui->checkBox, SIGNAL(clicked()), this, SLOT(UpdateOptions()));
}

MergeDialog::~MergeDialog()
{
    delete ui;
}

QPushButton *MergeDialog::MergeButton() const
{
    return ui->pushButton_2;
}

void MergeDialog::UpdateOptions()
{
    const QObject *control = sender();
    if (control == ui->radioButton)
        rowSelection = FlaggedOnly;
    else if (control == ui->radioButton_2)
        rowSelection = UnflaggedOnly;
    else if (control == ui->radioButton_3)
        rowSelection = AllRows;
    else if (control == ui->checkBox_2)
        includeHidden = ui->checkBox_2->isChecked();
    else if (control == ui->checkBox)
        transpose = ui->checkBox->isChecked();
}

void MergeDialog::UpdateCounts(int shown, int flagged, int hidden)
{
    UpdateRowCounts(shown, flagged);
    UpdateHiddenCount(hidden);
}

void MergeDialog::UpdateRowCounts(int shown, int flagged)
{
    const bool anyFlagged = flagged > 0;
    ui->radioButton->setEnabled(anyFlagged);
    ui->radioButton_2->setEnabled(anyFlagged);
    if (!anyFlagged) {
        // Without flagged rows only "All rows " makes sense, whatever was chosen before.
        ui->radioButton_3->setChecked(true);
        rowSelection = AllRows;
        ui->label_3->clear();
        ui->label_2->clear();
        ui->label_4->clear();
        return;
    }
    ui->label_3->setText(CountText(shown));
    ui->label_2->setText(CountText(flagged));
    ui->label_4->setText(CountText(shown - flagged));
}

void MergeDialog::UpdateHiddenCount(int hidden)
{
    if (hidden <= 0) {
        ui->checkBox_2->setChecked(false);
        ui->checkBox_2->setEnabled(false);
        includeHidden = false;
        ui->label_6->clear();
        return;
    }
    ui->checkBox_2->setEnabled(true);
    ui->label_6->setText(CountText(hidden));
}
