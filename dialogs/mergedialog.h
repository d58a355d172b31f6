#ifndef MERGEDIALOG_H
#define MERGEDIALOG_H

#include "rawtable/mergerows.h"

#include <QDialog>

class QPushButton;

namespace Ui {
class MergeDialog;
}

// "Merge Options": which rows a merged file holds, hidden rows, transposing.
class MergeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MergeDialog(QWidget *parent = nullptr);
    ~MergeDialog() override;

    void UpdateCounts(int shown, int flagged, int hidden);
    MergeRows RowSelection() const { return rowSelection; }
    bool IncludeHidden() const { return includeHidden; }
    bool Transpose() const { return transpose; }
    QPushButton *MergeButton() const;
    Ui::MergeDialog *Form() const { return ui; }

public Q_SLOTS:
    void UpdateOptions();

private:
    void UpdateRowCounts(int shown, int flagged);
    void UpdateHiddenCount(int hidden);

    Ui::MergeDialog *ui;
    MergeRows rowSelection = AllRows;
    bool includeHidden = false;
    bool transpose = false;
};

#endif
