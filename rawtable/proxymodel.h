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

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    // The sorted column of a row store, prepared once per sort instead of
    // once per comparison: its numbers, and the first four characters of each
    // text packed into one integer that orders like the text up to a tie.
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

    SortKeys keys;
};

#endif
