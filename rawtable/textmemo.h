#ifndef TEXTMEMO_H
#define TEXTMEMO_H

#include "rawtable/cellpool.h"

#include <QHash>
#include <QVector>

// A value per cell text, worked out on first sight: in a flat table while
// there are at most `flatLimit` texts, else in a hash. A caller that asks for
// every text of a file gives its own limit.
template <typename Value>
class TextMemo
{
public:
    static constexpr int MaxFlatTexts = 1 << 18;

    explicit TextMemo(int textCount = 0, int flatLimit = MaxFlatTexts)
        : textCount(textCount), flat(textCount <= flatLimit)
    {
        if (flat) {
            values.resize(textCount);
            known = QVector<char>(textCount, 0);
        }
    }

    // The texts it was made for: ids below this.
    int TextCount() const { return textCount; }

    template <typename Make>
    Value Get(CellPool::Id id, Make make)
    {
        if (flat) {
            if (!known[int(id)]) {
                values[int(id)] = make();
                known[int(id)] = 1;
            }
            return values[int(id)];
        }
        auto found = hashed.constFind(id);
        if (found == hashed.constEnd())
            found = hashed.insert(id, make());
        return found.value();
    }

private:
    int textCount;
    bool flat;
    QVector<Value> values;
    QVector<char> known;
    QHash<CellPool::Id, Value> hashed;
};

#endif
