#ifndef BASEMODEL_H
#define BASEMODEL_H

#include <QAbstractTableModel>
#include <QIcon>
#include <QVector>

// The table model behind both tables: the header sort state and its icons.
class BaseModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit BaseModel(QObject *parent = nullptr);

    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Advances the three-state cycle (ascending, descending, unsorted) for a
    // click on `column` and returns the new state.
    virtual int NextSortState(int column);

    int SortState() const { return sortState; }
    void SetSortState(int state) { sortState = state; }
    int SortColumn() const { return sortColumn; }
    int PressedColumn() const { return pressedColumn; }
    void SetPressedColumn(int column) { pressedColumn = column; }

private:
    const QIcon &SortIcon(int state) const;

    mutable QVector<QIcon> sortIcons;
    int sortState = 0;
    int sortColumn = -1;
    int pressedColumn = -1;
};

#endif
