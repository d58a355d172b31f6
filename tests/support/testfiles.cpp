#include "testfiles.h"

#include <QFile>

QString TestFiles::Write(const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    return path;
}

QString TestFiles::WriteKeyed(const QString &name, const QString &experiment, const QString &date,
                              const QStringList &titleLine1, const QStringList &titleLine2,
                              const QList<QStringList> &rows)
{
    QString text = QStringLiteral(".Experiment Name\t%1\n.Date\t%2\n.\n\n").arg(experiment, date);
    text += titleLine1.join(QLatin1Char('\t')) + QLatin1Char('\n');
    text += titleLine2.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const QStringList &row : rows)
        text += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
    return Write(name, text.toUtf8());
}
