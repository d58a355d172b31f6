#include "rawtable/basemodel.h"

#include "rawtable/resources.h"

BaseModel::BaseModel(QObject *parent) : QAbstractTableModel(parent)
{
    InitResources();
    sortIcons << QIcon() << QIcon(QStringLiteral(":/img/ascending.png"))
              << QIcon(QStringLiteral(":/img/descending.png"));
}

QVariant BaseModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DecorationRole && orientation == Qt::Horizontal && section == sortColumn
        && sortState != 0)
        return sortIcons[sortState];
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
