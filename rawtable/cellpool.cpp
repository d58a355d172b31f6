#include "rawtable/cellpool.h"

#include <QHash>

namespace {
const int InitialSlots = 64;
}

CellPool::CellPool()
{
    Clear();
}

CellPool::~CellPool() = default;

void CellPool::Clear()
{
    blocks.clear();
    blocks.emplace_back(new QString[BlockMask + 1]);
    count = 1; // the empty text
    table = QVector<Id>(InitialSlots, 0);
    hashes = QVector<uint>(InitialSlots, 0);
}

template <typename String>
CellPool::Id CellPool::Find(const String &text, uint hash, int &slot) const
{
    const int mask = table.size() - 1;
    slot = int(hash) & mask;
    for (;;) {
        const Id id = table[slot];
        if (id == 0 || (hashes[slot] == hash && CellPool::Text(id) == text))
            return id;
        slot = (slot + 1) & mask;
    }
}

CellPool::Id CellPool::Intern(QStringView text)
{
    if (text.isEmpty())
        return 0;
    const uint hash = qHash(text);
    int slot = 0;
    const Id known = Find(text, hash, slot);
    return known ? known : Add(text.toString(), hash, slot);
}

CellPool::Id CellPool::Intern(const QString &text)
{
    if (text.isEmpty())
        return 0;
    const uint hash = qHash(text);
    int slot = 0;
    const Id known = Find(text, hash, slot);
    return known ? known : Add(text, hash, slot);
}

CellPool::Id CellPool::Add(QString text, uint hash, int slot)
{
    const Id id = count++;
    if ((id >> BlockBits) >= blocks.size())
        blocks.emplace_back(new QString[BlockMask + 1]);
    blocks[id >> BlockBits][id & BlockMask] = std::move(text);
    table[slot] = id;
    hashes[slot] = hash;
    if (count * 2 > Id(table.size()))
        Grow();
    return id;
}

void CellPool::Grow()
{
    const QVector<Id> oldSlots = std::move(table);
    const QVector<uint> oldHashes = std::move(hashes);
    table = QVector<Id>(oldSlots.size() * 2, 0);
    hashes = QVector<uint>(oldSlots.size() * 2, 0);
    const int mask = table.size() - 1;
    for (int i = 0; i < oldSlots.size(); ++i) {
        if (oldSlots[i] == 0)
            continue;
        int slot = int(oldHashes[i]) & mask;
        while (table[slot] != 0)
            slot = (slot + 1) & mask;
        table[slot] = oldSlots[i];
        hashes[slot] = oldHashes[i];
    }
}
