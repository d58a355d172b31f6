// The summary tab: the sub drop-down and the General Summary table.

#include "app/mainwindow.h"

#include "datafile/datafile.h"
#include "summary/sectionmodel.h"
#include "ui_mainwindow.h"

#include <QHeaderView>

namespace {

const int GeneralTableWidth = 410;

} // namespace

void MainWindow::UpdateSubDropDown(int sectionType)
{
    if (sectionType != 2 && sectionType != 3) {
        ui->specificBasisDropDown->hide();
        return;
    }
    ui->specificBasisDropDown->show();
    const DataFile *file = FocusedFile();
    if (files.empty() || !file)
        return;
    ui->specificBasisDropDown->clear();
    const SectionModel *sections = file->sectionModel();
    ui->specificBasisDropDown->addItems(sectionType == 2 ? sections->TrialVariableNames()
                                                         : sections->CodeValueNames());
}

void MainWindow::UpdateGeneralSummary()
{
    const DataFile *file = FocusedFile();
    if (!file)
        return;
    const SummaryRecord &overall = file->overallSummary();
    const auto set = [this](int row, int column, const QString &text) {
        if (QTableWidgetItem *item = ui->generalTable->item(row, column))
            item->setText(text);
    };
    const QString msec = QStringLiteral(" msec");
    set(0, 0, QString::number(overall.TotalCount()));
    set(0, 2, overall.OverallMeanText() + msec);
    for (int type = 0; type < 3; ++type) {
        set(1 + type, 0, overall.Text(type, 0));
        set(1 + type, 1, overall.Text(type, 1));
        set(1 + type, 2, overall.Text(type, 2) + msec);
    }
    // The columns keep their fixed width unless a figure would be cut off.
    QTableWidget *table = ui->generalTable;
    const int fixedWidth = table->horizontalHeader()->defaultSectionSize();
    int width = table->verticalHeader()->sizeHint().width() + 2 * table->frameWidth() + 24;
    for (int column = 0; column < table->columnCount(); ++column) {
        table->resizeColumnToContents(column);
        if (table->columnWidth(column) < fixedWidth)
            table->setColumnWidth(column, fixedWidth);
        width += table->columnWidth(column);
    }
    table->setMaximumWidth(qMax(GeneralTableWidth, width));
}
