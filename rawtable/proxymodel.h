#ifndef PROXYMODEL_H
#define PROXYMODEL_H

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
    // The sorted column of a row store, prepared on the first comparison of
    // a sort or an insertion instead of once per comparison: its numbers, and
    // the first four characters of each text packed into one integer that
    // orders like the text up to a tie. Dropped when the sort ends or the
    // rows change.
    struct SortKeys
    {
        const MainModel *model = nullptr;
        int column = -1;
        QVector<double> numbers;
        QVector<char> isNumber;
        QVector<quint64> prefixes;
        QVector<int> lengths;
    };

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
