#include "datafile/filetexts.h"

namespace {
// Pieces grow from 1 K to 64 K characters: a small file costs little.
const int FirstPieceLength = 1024;
const int PieceLength = 64 * 1024;
}

FileTexts::FileTexts() : places({{0, 0, 0}})
{
    pieces.append(QString());
}

CellPool::Id FileTexts::Intern(QStringView text)
{
    if (text.isEmpty())
        return 0;
    const uint hash = TextIdTable::Hash(text);
    int slot = 0;
    const CellPool::Id known = table.Find(hash, [&](CellPool::Id id) { return Text(id) == text; }, slot);
    if (known)
        return known;
    const CellPool::Id id = CellPool::Id(Count());
    const int length = int(text.size());
    if (pieces.last().capacity() - pieces.last().size() < length) {
        pieces.append(QString());
        const int next = qMin(PieceLength, FirstPieceLength << qMin(pieces.size() - 2, 6));
        pieces.last().reserve(qMax(next, length));
    }
    QString &piece = pieces.last();
    places.append({pieces.size() - 1, piece.size(), length});
    piece.append(text.data(), length);
    table.Enter(slot, id, hash, Count());
    return id;
}
