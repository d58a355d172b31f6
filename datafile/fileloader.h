#ifndef FILELOADER_H
#define FILELOADER_H

#include "datafile/filetexts.h"
#include "datafile/summarylayout.h"
#include "rawtable/cellpool.h"
#include "summary/sectionmodel.h"
#include "summary/summaryrecord.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

// Everything read from one data file, before a document takes it over. The
// cells are ids of the file's own pool of texts, so that files can be read
// on several threads at once without sharing anything.
struct LoadedFile
{
    // The file holds a line over the line limit, or more repeated titles
    // than can be marked apart: nothing of it is kept.
    bool refused = false;
    bool oldLayout = true;
    QString experimentName;
    QString date;
    QMap<QString, QString> headerValues;
    // "Flag" first, then the file's titles ("#" marks on repeats).
    QStringList titles;
    QVector<QVector<CellPool::Id>> cells; // per column, top to bottom, ids of `texts`
    QVector<bool> emptyColumns;
    std::unique_ptr<FileTexts> texts = std::make_unique<FileTexts>();

    SummaryRecord overall;
    SummaryList blocks;
    SummaryList trials;
    SummaryMap trialVariables;
    SummaryMap codeValues;
    SummaryLayout layout;
};

// Reads and summarises the file at `path`. Safe to call on any thread. A
// file that cannot be read, ends before its title lines or is refused gives
// only the "Flag" column and no rows.
std::unique_ptr<LoadedFile> LoadDataFile(const QString &path);

#endif
