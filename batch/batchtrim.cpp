#include "batchtrim.h"

#include <cmath>

namespace {

BatchError Usage(const QString &message)
{
    return BatchError{ExitUsage, message};
}

bool ReadTime(const QString &text, double *value)
{
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < 0)
        return false;
    *value = number;
    return true;
}

// Reads every option into `options`; a wrong value sets `error`.
bool ReadOptions(const QCommandLineParser &parser, TrimOptions *options, BatchError *error)
{
    const auto isSet = [&](const char *name) { return parser.isSet(QLatin1String(name)); };
    const auto value = [&](const char *name) { return parser.value(QLatin1String(name)); };
    if (isSet("method") && !TrimOptions::MethodFromName(value("method"), options->method)) {
        *error = Usage(QStringLiteral("--method %1: expected absolute, sd, nonrecursive, "
                                      "modified or hybrid")
                           .arg(value("method")));
        return false;
    }
    if (isSet("scope") && !TrimOptions::ScopeFromName(value("scope"), options->scope)) {
        *error = Usage(QStringLiteral("--scope %1: expected all, participant, condition or cell")
                           .arg(value("scope")));
        return false;
    }
    if (isSet("tails") && !TrimOptions::TailsFromName(value("tails"), options->tails)) {
        *error = Usage(QStringLiteral("--tails %1: expected upper or both").arg(value("tails")));
        return false;
    }
    const struct
    {
        const char *name;
        double *target;
    } numbers[] = {{"min-rt", &options->minRt}, {"max-rt", &options->maxRt}, {"sd", &options->sdCount}};
    for (const auto &number : numbers) {
        if (isSet(number.name) && !ReadTime(value(number.name), number.target)) {
            *error = Usage(QStringLiteral("--%1 %2: expected a number of at least 0")
                               .arg(QLatin1String(number.name), value(number.name)));
            return false;
        }
    }
    if (isSet("keep-errors"))
        options->omitErrors = false;
    return true;
}

// The title a column name given on the command line stands for.
QString TitleNamed(const QString &name, const QStringList &titles)
{
    for (const QString &title : titles) {
        if (title == name || QString(title).replace(QLatin1Char('\n'), QLatin1Char(' ')) == name)
            return title;
    }
    for (const QString &title : titles) {
        if (title.section(QLatin1Char('\n'), 0, 0) == name)
            return title;
    }
    return QString();
}

bool ResolveColumn(const QString &option, const QString &name, const QStringList &titles,
                   QString *title, BatchError *error)
{
    *title = TitleNamed(name, titles);
    if (!title->isEmpty())
        return true;
    *error = BatchError{ExitDataError,
                        QStringLiteral("--%1 %2: the files have no such column").arg(option, name)};
    return false;
}

} // namespace

void AddTrimOptions(QCommandLineParser &parser)
{
    parser.addOption({QStringLiteral("method"),
                      QStringLiteral("The procedure: absolute, sd, nonrecursive, modified "
                                     "(default), hybrid."),
                      QStringLiteral("METHOD")});
    parser.addOption({QStringLiteral("min-rt"),
                      QStringLiteral("Trim the times at or below MS first (default 150)."),
                      QStringLiteral("MS")});
    parser.addOption({QStringLiteral("max-rt"),
                      QStringLiteral("The upper limit of the absolute method (default 2000)."),
                      QStringLiteral("MS")});
    parser.addOption({QStringLiteral("sd"),
                      QStringLiteral("The deviations of the sd method (default 2.5)."),
                      QStringLiteral("K")});
    parser.addOption({QStringLiteral("scope"),
                      QStringLiteral("Whose mean and deviation the sd method uses: all, "
                                     "participant, condition, cell (default)."),
                      QStringLiteral("SCOPE")});
    parser.addOption({QStringLiteral("tails"),
                      QStringLiteral("The tails the sd method trims: upper (default), both."),
                      QStringLiteral("TAILS")});
    parser.addOption({QStringLiteral("participant"),
                      QStringLiteral("Who a trial belongs to: file (default, the source file) or "
                                     "a column."),
                      QStringLiteral("file|COLUMN")});
    parser.addOption({QStringLiteral("condition"),
                      QStringLiteral("The condition columns (default: the trial variables)."),
                      QStringLiteral("COLUMN[,COLUMN]")});
    parser.addOption({QStringLiteral("keep-errors"),
                      QStringLiteral("Let rows with errors take part instead of trimming them.")});
    parser.addOption({QStringLiteral("unflag"),
                      QStringLiteral("Unflag the trimmed rows instead of flagging them.")});
    parser.addOption({QStringLiteral("table"),
                      QStringLiteral("The table to export (as Export Table... writes it)."),
                      QStringLiteral("OUT")});
}

bool CheckTrimOptions(const QCommandLineParser &parser, BatchError *error)
{
    TrimOptions options;
    return ReadOptions(parser, &options, error);
}

bool TrimOptionsOfCommandLine(const QCommandLineParser &parser, const QStringList &titles,
                              TrimOptions *options, BatchError *error)
{
    *options = TrimOptions::DefaultsFor(titles);
    if (!ReadOptions(parser, options, error))
        return false;
    const QString participant = parser.value(QStringLiteral("participant"));
    if (!participant.isEmpty() && participant != QLatin1String("file")
        && !ResolveColumn(QStringLiteral("participant"), participant, titles,
                          &options->participantColumn, error))
        return false;
    if (parser.isSet(QStringLiteral("condition"))) {
        options->conditionColumns.clear();
        for (const QString &name : parser.value(QStringLiteral("condition")).split(QLatin1Char(','))) {
            QString title;
            if (!ResolveColumn(QStringLiteral("condition"), name, titles, &title, error))
                return false;
            options->conditionColumns.append(title);
        }
    }
    return true;
}
