#ifndef MODELROWS_H
#define MODELROWS_H

#include "rawtable/mainmodel.h"

#include <QList>
#include <QStringList>

// Fills `model` the way the loader does: a "Flag" column of empty cells in
// front of the given titles, then one row per list of cells.
inline void FillModel(MainModel &model, QStringList titles, const QList<QStringList> &rows)
{
    titles.prepend(QStringLiteral("Flag"));
    QVector<DataColumn> columns(titles.size());
    for (const QStringList &row : rows) {
        columns[0].Append(QString());
        for (int c = 1; c < titles.size(); ++c)
            columns[c].Append(row.value(c - 1));
    }
    model.SetData(titles, columns);
}

// The display texts of one column, top to bottom.
inline QStringList ColumnTexts(const QAbstractItemModel &model, int column)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

#endif
