#ifndef TEXTMEMO_H
#define TEXTMEMO_H

#include "rawtable/cellpool.h"

#include <QHash>
#include <QVector>

// A value per cell text, worked out on first sight: in a flat table while
// the pool holds few enough texts, else in a hash.
template <typename Value>
class TextMemo
{
public:
    explicit TextMemo(int textCount = 0) : textCount(textCount), flat(textCount <= MaxFlatTexts)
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
    static const int MaxFlatTexts = 1 << 18;
    int textCount;
    bool flat;
    QVector<Value> values;
    QVector<char> known;
    QHash<CellPool::Id, Value> hashed;
};

#endif
