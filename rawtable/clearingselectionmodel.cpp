#include "rawtable/clearingselectionmodel.h"

void ClearingSelectionModel::select(const QItemSelection &selection, SelectionFlags command)
{
    // A few ranges cost nothing to compare.
    const int FewRanges = 16;
    if ((command & Clear) && (command & (Select | Toggle)) && this->selection().size() > FewRanges)
        QItemSelectionModel::select(QItemSelection(), Clear);
    QItemSelectionModel::select(selection, command);
}
