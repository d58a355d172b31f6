#ifndef DATACOLUMN_H
#define DATACOLUMN_H

#include "rawtable/cellcolumn.h"

// One column of cells, top to bottom. `empty` stays true while every cell
// appended so far is the empty string.
struct DataColumn
{
    CellColumn cells;
    bool empty = true;

    DataColumn() = default;
    explicit DataColumn(int rowCount) : cells(rowCount) {}

    void Append(const QString &cell)
    {
        if (!cell.isEmpty())
            empty = false;
        cells.append(cell);
    }
};

#endif
