#ifndef BATCHTRIM_H
#define BATCHTRIM_H

#include "batchoptions.h"

#include "analysis/trimoptions.h"

#include <QCommandLineParser>
#include <QStringList>

// The options of `tabulo-batch trim`: the trimming's own options as the
// dialog sets them, the table to export and the action.
void AddTrimOptions(QCommandLineParser &parser);
// Checks what can be checked before the files are read.
bool CheckTrimOptions(const QCommandLineParser &parser, BatchError *error);
// The options for a document with these column titles: its defaults, then
// what the command line sets. A column is named by its title, with blanks
// for its line feeds, or by its first title line.
bool TrimOptionsOfCommandLine(const QCommandLineParser &parser, const QStringList &titles,
                              TrimOptions *options, BatchError *error);

#endif
