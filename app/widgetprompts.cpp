#include "app/widgetprompts.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

void WidgetPrompts::Information(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::information(parent, title, text, QMessageBox::Ok);
}

QStringList WidgetPrompts::OpenFileNames(QWidget *parent, const QString &caption,
                                         const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QString WidgetPrompts::SaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                    const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QColor WidgetPrompts::Color(QWidget *parent)
{
    return QColorDialog::getColor(QColor(), parent, QString());
}
