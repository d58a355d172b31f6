#include "rawtable/cellpool.h"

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
    table = TextIdTable();
}

template <typename String>
CellPool::Id CellPool::Find(const String &text, uint hash, int &slot) const
{
    return table.Find(hash, [&](Id id) { return CellPool::Text(id) == text; }, slot);
}

CellPool::Id CellPool::Intern(QStringView text)
{
    if (text.isEmpty())
        return 0;
    const uint hash = TextIdTable::Hash(text);
    int slot = 0;
    const Id known = Find(text, hash, slot);
    return known ? known : Add(text.toString(), hash, slot);
}

CellPool::Id CellPool::Intern(const QString &text)
{
    if (text.isEmpty())
        return 0;
    const uint hash = TextIdTable::Hash(text);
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
    table.Enter(slot, id, hash, int(count));
    return id;
}
