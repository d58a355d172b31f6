#ifndef MAINPROXY_H
#define MAINPROXY_H

#include "rawtable/proxymodel.h"

// The raw table's proxy: numbers its rows 1, 2, 3 ... from the top in any order.
class MainProxy : public ProxyModel
{
    Q_OBJECT

public:
    explicit MainProxy(QObject *parent = nullptr);
    ~MainProxy() override;

    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
};

#endif
