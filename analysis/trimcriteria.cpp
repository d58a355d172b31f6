#include "analysis/trimcriteria.h"

#include <QFile>
#include <QList>
#include <QString>


static void InitCriteriaResource()
{
    Q_INIT_RESOURCE(criteria);
}

QByteArray TrimCriteria::PublishedText()
{
    InitCriteriaResource();
    QFile file(QStringLiteral(":/analysis/rt-trimming-criteria.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

const TrimCriteria &TrimCriteria::Published()
{
    static const TrimCriteria published = []() {
        TrimCriteria criteria;
        QString error;
        // The table is part of the program: a broken copy is a build fault.
        if (!Parse(PublishedText(), criteria, &error))
            qFatal("The compiled-in criterion table is broken: %s", qPrintable(error));
        return criteria;
    }();
    return published;
}

bool TrimCriteria::Parse(const QByteArray &text, TrimCriteria &criteria, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty() || lines.first().trimmed() != "sampleSize\tmodifiedRecursive\tnonRecursive")
        return fail(QStringLiteral("the title line is not sampleSize, modifiedRecursive, nonRecursive"));
    if (lines.size() - 1 != LargestSize - SmallestSize + 1)
        return fail(QStringLiteral("%1 sizes instead of %2")
                        .arg(lines.size() - 1)
                        .arg(LargestSize - SmallestSize + 1));
    QVector<Row> rows;
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].trimmed().split('\t');
        bool sizeOk = false;
        bool modifiedOk = false;
        bool nonOk = false;
        Row row;
        if (fields.size() == 3) {
            row.sampleSize = fields[0].toInt(&sizeOk);
            row.modifiedRecursive = fields[1].toDouble(&modifiedOk);
            row.nonRecursive = fields[2].toDouble(&nonOk);
        }
        if (!sizeOk || !modifiedOk || !nonOk)
            return fail(QStringLiteral("line %1 is not a size and two numbers").arg(i + 1));
        if (row.sampleSize != SmallestSize + i - 1)
            return fail(QStringLiteral("line %1 holds size %2 instead of %3")
                            .arg(i + 1)
                            .arg(row.sampleSize)
                            .arg(SmallestSize + i - 1));
        rows.append(row);
    }
    criteria.rows = rows;
    return true;
}

const TrimCriteria::Row *TrimCriteria::RowFor(int sampleSize) const
{
    if (sampleSize < SmallestSize || rows.isEmpty())
        return nullptr;
    return &rows[qMin(sampleSize, LargestSize) - SmallestSize];
}

double TrimCriteria::NonRecursive(int sampleSize) const
{
    const Row *row = RowFor(sampleSize);
    return row ? row->nonRecursive : 0;
}

double TrimCriteria::ModifiedRecursive(int sampleSize) const
{
    const Row *row = RowFor(sampleSize);
    return row ? row->modifiedRecursive : 0;
}
