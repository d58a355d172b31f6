// The summary tab: the sub drop-down and the General Summary table.

#include "app/mainwindow.h"

#include "datafile/datafile.h"
#include "summary/sectionmodel.h"
#include "summary/summarytexts.h"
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
    const QVector<QStringList> texts = GeneralSummaryTexts(overall);
    for (int row = 0; row < texts.size(); ++row) {
        for (int column = 0; column < texts[row].size(); ++column) {
            if (row > 0 || column != 1)
                set(row, column, texts[row][column]);
        }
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
