#include "rawtable/basemodel.h"

#include "rawtable/resources.h"

BaseModel::BaseModel(QObject *parent) : QAbstractTableModel(parent)
{
    InitResources();
}

// Loaded on first use: most models of a large study never show a sort icon,
// and reading the pictures costs more than the model itself.
const QIcon &BaseModel::SortIcon(int state) const
{
    if (sortIcons.isEmpty())
        sortIcons << QIcon() << QIcon(QStringLiteral(":/img/ascending.png"))
                  << QIcon(QStringLiteral(":/img/descending.png"));
    return sortIcons[state];
}

QVariant BaseModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DecorationRole && orientation == Qt::Horizontal && section == sortColumn
        && sortState != 0)
        return SortIcon(sortState);
    return QAbstractTableModel::headerData(section, orientation, role);
}

int BaseModel::NextSortState(int column)
{
    if (column == sortColumn)
        sortState = sortState == 2 ? 0 : sortState + 1;
    else
        sortState = 1;
    sortColumn = column;
    return sortState;
}
