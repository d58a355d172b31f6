#include "summary/summarytexts.h"

#include "summary/sectionmodel.h"

namespace {

const QString Msec = QStringLiteral(" msec");

QString Line(const QStringList &cells)
{
    return cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
}

} // namespace

QVector<QStringList> GeneralSummaryTexts(const SummaryRecord &overall)
{
    QVector<QStringList> rows;
    rows.append({QString::number(overall.TotalCount()), QString(), overall.OverallMeanText() + Msec});
    for (int type = 0; type < 3; ++type)
        rows.append({overall.Text(type, 0), overall.Text(type, 1), overall.Text(type, 2) + Msec});
    return rows;
}

QString SectionTableText(const SectionModel &sections)
{
    QStringList header{QString()};
    for (int column = 0; column < sections.columnCount(); ++column)
        header.append(sections.headerData(column, Qt::Horizontal).toString());
    QString text = Line(header);
    for (int row = 0; row < sections.rowCount(); ++row) {
        QStringList cells{sections.headerData(row, Qt::Vertical).toString()};
        for (int column = 0; column < sections.columnCount(); ++column)
            cells.append(sections.data(sections.index(row, column)).toString());
        text += Line(cells);
    }
    return text;
}

QString GeneralSummaryText(const SummaryRecord &overall)
{
    static const QStringList rowTitles = {
        QStringLiteral("All Responses:"), QStringLiteral("Correct Responses:"),
        QStringLiteral("Incorrect Responses:"), QStringLiteral("No Responses:")};
    QString text = Line({QString(), QStringLiteral("Count"), QStringLiteral("Percentage"),
                         QStringLiteral("Average RT")});
    const QVector<QStringList> rows = GeneralSummaryTexts(overall);
    for (int row = 0; row < rows.size(); ++row)
        text += Line(QStringList{rowTitles[row]} + rows[row]);
    return text;
}
