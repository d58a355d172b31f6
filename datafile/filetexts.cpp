#include "datafile/filetexts.h"

namespace {
const int InitialSlots = 1024;
const int PieceLength = 64 * 1024;
}

FileTexts::FileTexts() : places({{0, 0, 0}}), table(InitialSlots, 0), hashes(InitialSlots, 0)
{
    pieces.append(QString());
}

uint FileTexts::Hash(QStringView text)
{
    uint hash = 0;
    for (const QChar c : text)
        hash = hash * 31 + c.unicode();
    return hash ^ (hash >> 15);
}

CellPool::Id FileTexts::Intern(QStringView text)
{
    if (text.isEmpty())
        return 0;
    const uint hash = Hash(text);
    const int mask = table.size() - 1;
    int slot = int(hash) & mask;
    for (;;) {
        const CellPool::Id id = table[slot];
        if (id == 0)
            break;
        if (hashes[slot] == hash && Text(id) == text)
            return id;
        slot = (slot + 1) & mask;
    }
    const CellPool::Id id = CellPool::Id(Count());
    const int length = int(text.size());
    if (pieces.last().capacity() - pieces.last().size() < length) {
        pieces.append(QString());
        pieces.last().reserve(qMax(PieceLength, length));
    }
    QString &piece = pieces.last();
    places.append({pieces.size() - 1, piece.size(), length});
    piece.append(text.data(), length);
    table[slot] = id;
    hashes[slot] = hash;
    if (Count() * 2 > table.size())
        Grow();
    return id;
}

void FileTexts::Grow()
{
    const QVector<CellPool::Id> oldTable = std::move(table);
    const QVector<uint> oldHashes = std::move(hashes);
    table = QVector<CellPool::Id>(oldTable.size() * 2, 0);
    hashes = QVector<uint>(oldTable.size() * 2, 0);
    const int mask = table.size() - 1;
    for (int i = 0; i < oldTable.size(); ++i) {
        if (oldTable[i] == 0)
            continue;
        int slot = int(oldHashes[i]) & mask;
        while (table[slot] != 0)
            slot = (slot + 1) & mask;
        table[slot] = oldTable[i];
        hashes[slot] = oldHashes[i];
    }
}
