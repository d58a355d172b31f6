#ifndef ROWCOLORSDIALOG_H
#define ROWCOLORSDIALOG_H

#include <QColor>
#include <QDialog>
#include <QVector>

namespace Ui {
class RowColorsDialog;
}

// "Row Colors": a colour per response type and for flagged rows, and where
// the colours apply.
class RowColorsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RowColorsDialog(QWidget *parent = nullptr);
    ~RowColorsDialog() override;

    QVector<QColor> ChosenColors() const;
    bool EntireRowChosen() const;
    Ui::RowColorsDialog *Form() const { return ui; }

Q_SIGNALS:
    void ColorSet(int code, QColor color);
    void ColorFlaggedOptionSet(bool colorEntireRow, bool flagOverride);

private Q_SLOTS:
    void SetColorOptions(int color);
    void SetColorLimits();

private:
    // The row type that a colour box sets, -1 for anything else.
    int RowTypeOf(const QObject *box) const;

    Ui::RowColorsDialog *ui;
    QVector<QColor> chosenColors;
    QVector<int> chosenItems;
};

#endif
