#include "datafile/cellinterner.h"

#include <QHash>

namespace {
const int InitialSize = 64;
}

CellInterner::CellInterner() : table(InitialSize), hashes(InitialSize) {}

QString CellInterner::Intern(QStringView text)
{
    if (text.isEmpty())
        return QString();
    const uint hash = qHash(text);
    const int mask = table.size() - 1;
    int slot = int(hash) & mask;
    while (!table[slot].isNull()) {
        if (hashes[slot] == hash && table[slot] == text)
            return table[slot];
        slot = (slot + 1) & mask;
    }
    table[slot] = text.toString();
    hashes[slot] = hash;
    const QString interned = table[slot];
    if (++used * 2 > table.size())
        Grow();
    return interned;
}

void CellInterner::Grow()
{
    const QVector<QString> oldTable = std::move(table);
    const QVector<uint> oldHashes = std::move(hashes);
    table = QVector<QString>(oldTable.size() * 2);
    hashes = QVector<uint>(oldTable.size() * 2);
    const int mask = table.size() - 1;
    for (int i = 0; i < oldTable.size(); ++i) {
        if (oldTable[i].isNull())
            continue;
        int slot = int(oldHashes[i]) & mask;
        while (!table[slot].isNull())
            slot = (slot + 1) & mask;
        table[slot] = oldTable[i];
        hashes[slot] = oldHashes[i];
    }
}
