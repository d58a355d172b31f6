#ifndef TRIMOPTIONS_H
#define TRIMOPTIONS_H

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>

// Everything a reaction-time trimming needs besides the rows: the same value
// drives the dialog, a recorded cleaning step and the command line.
struct TrimOptions
{
    enum Method { Absolute, StandardDeviation, NonRecursive, ModifiedRecursive, Hybrid };
    // The trials whose mean and deviation the deviation criterion uses.
    enum Scope { WholeDocument, PerParticipant, PerCondition, PerCell };
    enum Tails { UpperTail, BothTails };

    Method method = ModifiedRecursive;
    // Trials at or below it are trimmed before anything is computed; also
    // the lower limit of the absolute method.
    double minRt = 150;
    double maxRt = 2000;
    double sdCount = 2.5;
    Scope scope = PerCell;
    Tails tails = UpperTail;
    // A column title; empty for the source file of each row.
    QString participantColumn;
    // Column titles; a cell is one participant and one combination of their values.
    QStringList conditionColumns;
    // Rows with a response other than correct or self-corrected take no part
    // and are trimmed.
    bool omitErrors = true;

    // The options with the condition columns a document suggests: its
    // trial-variable columns.
    static TrimOptions DefaultsFor(const QStringList &titles);

    QJsonObject ToJson() const;
    // False, with `error` set, for a value that is missing, of the wrong type
    // or out of range; keys left out keep their defaults.
    static bool FromJson(const QJsonObject &json, TrimOptions &options, QString *error);

    // The names used in saved steps and on the command line.
    static QString MethodName(Method method);
    static bool MethodFromName(const QString &name, Method &method);
    static QString ScopeName(Scope scope);
    static bool ScopeFromName(const QString &name, Scope &scope);
    static QString TailsName(Tails tails);
    static bool TailsFromName(const QString &name, Tails &tails);

    bool operator==(const TrimOptions &other) const;
    bool operator!=(const TrimOptions &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(TrimOptions)

#endif
