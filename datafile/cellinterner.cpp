#include "datafile/cellinterner.h"

#include <QHash>

namespace {
const int InitialSize = 64;
}

CellInterner::CellInterner() : table(InitialSize), hashes(InitialSize) {}

const QString &CellInterner::Intern(QStringView text)
{
    static const QString empty;
    if (text.isEmpty())
        return empty;
    // Grown before the new string goes in, so that the reference handed out
    // stays valid until the next call.
    if ((used + 1) * 2 > table.size())
        Grow();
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
    ++used;
    return table[slot];
}

CellInterner &CellInterner::Shared()
{
    static CellInterner shared;
    return shared;
}

// Before the table grows, strings no cell holds any more (their files were
// closed) leave it; the table is sized for the rest.
void CellInterner::Grow()
{
    const QVector<QString> oldTable = std::move(table);
    const QVector<uint> oldHashes = std::move(hashes);
    used = 0;
    for (const QString &text : oldTable) {
        if (!text.isNull() && !text.isDetached())
            ++used;
    }
    int size = InitialSize;
    while (used * 4 > size)
        size *= 2;
    table = QVector<QString>(size);
    hashes = QVector<uint>(size);
    const int mask = size - 1;
    for (int i = 0; i < oldTable.size(); ++i) {
        // Detached: only the table holds it.
        if (oldTable[i].isNull() || oldTable[i].isDetached())
            continue;
        int slot = int(oldHashes[i]) & mask;
        while (!table[slot].isNull())
            slot = (slot + 1) & mask;
        table[slot] = oldTable[i];
        hashes[slot] = oldHashes[i];
    }
}
