#ifndef PROXYMODEL_H
#define PROXYMODEL_H

#include "rawtable/cellcolumn.h"

#include <QSortFilterProxyModel>
#include <QVector>

class MainModel;

// Sorting proxy of both tables: numbers compare as numbers, the rest as text.
class ProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit ProxyModel(QObject *parent = nullptr);
    ~ProxyModel() override;

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void setSourceModel(QAbstractItemModel *model) override;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    // One cell of the sorted column of a row store: its number, and the
    // first four characters of its text packed into one integer that orders
    // like the text up to a tie.
    struct CellKey
    {
        double number = 0;
        quint64 prefix = 0;
        int row = 0;
        quint32 length : 31;
        quint32 isNumber : 1;
    };

    // The sorted column, prepared on the first comparison of a sort or an
    // insertion instead of once per comparison. Where the comparison orders
    // the column's cells consistently (see KeysOrderWeakly), each row gets
    // the place of its value among the column's distinct values (in
    // narrowPlaces when they fit, else in places), and two places compare
    // exactly as the cells would: one small read per row instead of
    // several. Otherwise each row keeps its key in cells. Dropped when the
    // sort ends or the rows change.
    struct SortKeys
    {
        const MainModel *model = nullptr;
        int column = -1;
        QVector<CellKey> cells;
        QVector<int> places;
        QVector<quint16> narrowPlaces;
    };

    static bool KeyLessThan(const CellKey &left, const CellKey &right,
                            const CellColumn &texts);
    static bool TextLessThan(const CellKey &left, const CellKey &right,
                             const CellColumn &texts);
    static bool KeysOrderWeakly(const QVector<CellKey> &keys, const CellColumn &texts);
    static QVector<CellKey> DistinctValues(const CellColumn &texts,
                                           QVector<int> &valueOfRow);
    static QVector<int> PlacesOfValues(const QVector<CellKey> &values,
                                       const CellColumn &texts);
    static QVector<int> PlacesOfNumbers(const QVector<CellKey> &values);
    const MainModel *TextSource() const;
    const SortKeys *KeysFor(int column) const;
    void DropKeys();
    // A row store that hides many rows at once announces a reset; a sorted
    // table keeps showing the remaining rows in the order they had.
    void RememberOrder();
    void PrepareRanks();
    void RestoreOrder();

    mutable SortKeys keys;
    QVector<QMetaObject::Connection> sourceConnections;
    // Before such a reset: the source row shown at each row of this proxy.
    QVector<int> orderBeforeReset;
    // From the end of such a reset until the rows are sorted again: the
    // wanted position of each source row.
    QVector<int> ranks;
};

#endif
