#ifndef BATCHOPTIONS_H
#define BATCHOPTIONS_H

#include "datafile/stepsfile.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <cstdio>

// Exit status of tabulo-batch, as sysexits.h numbers them.
enum ExitStatus {
    ExitOk = 0,
    ExitRefused = 1,    // validate: at least one file is no data file
    ExitUsage = 64,     // the command line is wrong
    ExitDataError = 65, // a file or steps file is refused
    ExitCantCreate = 73 // the output cannot be written
};

// A failure on its way out: the one-line message and the exit status.
struct BatchError
{
    int status = ExitOk;
    QString message;
    bool failed() const { return status != ExitOk; }
};

// The options every command shares, added to its parser.
void AddCommonOptions(QCommandLineParser &parser);
// The step options (--flag-sd ... --show-all, --steps), added to its parser.
void AddStepOptions(QCommandLineParser &parser);

// The files named on the command line: a folder gives its "*.txt" files
// sorted by name, "-" the paths on standard input, one a line.
QStringList ExpandFiles(const QStringList &arguments, BatchError *error);

// The steps of the command line in the order given. The files' own steps of
// every --steps file come first, as they are applied before combining.
StepsFile StepsOfCommandLine(const QCommandLineParser &parser, BatchError *error);

// A progress line on standard error, only when it is a terminal and not quiet.
class Progress
{
public:
    explicit Progress(bool quiet);
    void Reading(int done, int total, qint64 bytes, qint64 milliseconds);
    void Writing(const QString &path);
    void Done();

private:
    bool shown;
    qint64 lastDrawn = -1000;
};

#endif
