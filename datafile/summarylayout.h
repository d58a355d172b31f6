#ifndef SUMMARYLAYOUT_H
#define SUMMARYLAYOUT_H

#include "summary/summaryrecord.h"

#include <QString>
#include <QVector>

// How the loader summarised the rows of one file: which columns it read the
// code and the reaction time from, and the kind and title of every summarised
// column. Column numbers are those of the document holding the rows.
struct SummaryLayout
{
    struct Column
    {
        int column = -1;
        int kind = NotSummarised;
        QString title;
    };
    int firstRow = 0; // the layout holds from this row of the row store on
    QString path;     // the file the rows came from
    int codeColumn = -1;
    int rtColumn = -1;
    QVector<Column> columns;
};

#endif
