#ifndef SUMMARYLINES_H
#define SUMMARYLINES_H

#include "datafile/datafile.h"

#include <QStringList>

#include <algorithm>

// The names of a summary list, in its order.
inline QStringList Names(const SummaryList &list)
{
    QStringList names;
    for (const SummaryRecord &record : list)
        names.append(record.name);
    return names;
}

// Every figure of one record, exactly.
inline QString Figures(const SummaryRecord &record)
{
    QStringList parts = {record.name, QString::number(record.rows)};
    for (int i = 0; i < 4; ++i)
        parts << QString::number(record.counts[i], 'g', 17) << QString::number(record.rtSums[i], 'g', 17)
              << QString::number(record.percentages[i], 'g', 17)
              << QString::number(record.rtMeans[i], 'g', 17);
    return parts.join(QLatin1Char(' '));
}

// Every summary of a document, one line per record: the overall summary,
// blocks, trials, then each trial variable and code value. Map entries
// without records leave no line. With `sortLists` each list is compared as a
// set of records (a group that left its list comes back at its end).
inline QStringList SummaryLines(const DataFile &file, bool sortLists)
{
    const auto list = [sortLists](const QString &section, const SummaryList &records) {
        QStringList lines;
        for (const SummaryRecord &record : records)
            lines.append(section + QLatin1String(": ") + Figures(record));
        if (sortLists)
            std::sort(lines.begin(), lines.end());
        return lines;
    };
    const SectionModel &sections = *file.sectionModel();
    QStringList lines = {QLatin1String("overall: ") + Figures(file.overallSummary())};
    lines += list(QStringLiteral("block"), sections.Blocks());
    lines += list(QStringLiteral("trial"), sections.Trials());
    for (auto entry = sections.TrialVariables().cbegin(); entry != sections.TrialVariables().cend(); ++entry)
        lines += list(QLatin1String("variable ") + entry.key(), entry.value());
    for (auto entry = sections.CodeValues().cbegin(); entry != sections.CodeValues().cend(); ++entry)
        lines += list(QLatin1String("code ") + entry.key(), entry.value());
    return lines;
}

#endif
