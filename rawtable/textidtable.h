#ifndef TEXTIDTABLE_H
#define TEXTIDTABLE_H

#include <QStringView>
#include <QVector>

// The hash table of a text pool: the ids of its texts by hash, with open
// addressing. Id 0 (the empty text) is never entered and marks a free slot.
class TextIdTable
{
public:
    using Id = quint32;

    TextIdTable() : ids(InitialSlots, 0), hashes(InitialSlots, 0) {}

    // The hash of a text for this table; the high bits are folded in, as a
    // slot is found by the low ones.
    static uint Hash(QStringView text)
    {
        uint hash = 0;
        for (const QChar c : text)
            hash = hash * 31 + c.unicode();
        return hash ^ (hash >> 15);
    }

    // The id whose text `isText` accepts, or 0; `slot` is then where a new
    // text of this hash goes.
    template <typename IsText>
    Id Find(uint hash, IsText isText, int &slot) const
    {
        const int mask = ids.size() - 1;
        slot = int(hash) & mask;
        for (;;) {
            const Id id = ids[slot];
            if (id == 0 || (hashes[slot] == hash && isText(id)))
                return id;
            slot = (slot + 1) & mask;
        }
    }

    // Enters `id` at the slot Find gave; `count` is the number of texts now
    // held, which keeps the table at most half full.
    void Enter(int slot, Id id, uint hash, int count)
    {
        ids[slot] = id;
        hashes[slot] = hash;
        if (count * 2 > ids.size())
            Grow();
    }

private:
    static const int InitialSlots = 64;

    void Grow()
    {
        const QVector<Id> oldIds = std::move(ids);
        const QVector<uint> oldHashes = std::move(hashes);
        ids = QVector<Id>(oldIds.size() * 2, 0);
        hashes = QVector<uint>(oldIds.size() * 2, 0);
        const int mask = ids.size() - 1;
        for (int i = 0; i < oldIds.size(); ++i) {
            if (oldIds[i] == 0)
                continue;
            int slot = int(oldHashes[i]) & mask;
            while (ids[slot] != 0)
                slot = (slot + 1) & mask;
            ids[slot] = oldIds[i];
            hashes[slot] = oldHashes[i];
        }
    }

    QVector<Id> ids;
    QVector<uint> hashes;
};

#endif
