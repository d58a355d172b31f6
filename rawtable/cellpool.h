#ifndef CELLPOOL_H
#define CELLPOOL_H

#include "rawtable/textidtable.h"

#include <QString>
#include <QStringView>
#include <QVector>

#include <memory>
#include <vector>

// Numbers the distinct cell texts, so that a cell costs four bytes however
// often its text repeats: columns of codes, names and reaction times hold a
// few thousand texts among a million cells. Id 0 is the empty text.
//
// A pool is used from one thread at a time. The shared pool, which the row
// stores of all documents use, lives on the thread that shows them.
class CellPool
{
public:
    using Id = quint32;

    CellPool();
    ~CellPool();
    CellPool(const CellPool &) = delete;
    CellPool &operator=(const CellPool &) = delete;

    static CellPool &Shared()
    {
        // Never destroyed: a row store that outlives the statics still reads it.
        static CellPool *const shared = new CellPool;
        return *shared;
    }

    Id Intern(QStringView text);
    // As above; a new text keeps the string it came in (no copy is made).
    Id Intern(const QString &text);
    // The text of an id; 0 gives a null string. The reference stays valid as
    // long as the pool holds texts: they are never moved.
    const QString &Text(Id id) const { return blocks[id >> BlockBits][id & BlockMask]; }
    // The distinct texts held, the empty one included.
    int Count() const { return int(count); }
    // Forgets every text; only when no cell refers to the pool any more.
    void Clear();

private:
    static const int BlockBits = 12;
    static const Id BlockMask = (Id(1) << BlockBits) - 1;

    template <typename String>
    Id Find(const String &text, uint hash, int &slot) const;
    Id Add(QString text, uint hash, int slot);

    std::vector<std::unique_ptr<QString[]>> blocks;
    Id count = 0;
    TextIdTable table;
};

#endif
