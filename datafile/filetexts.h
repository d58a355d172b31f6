#ifndef FILETEXTS_H
#define FILETEXTS_H

#include "rawtable/cellpool.h"
#include "rawtable/textidtable.h"

#include <QString>
#include <QStringView>
#include <QVector>

// The distinct cell texts of one file while it is read, numbered as the
// cell pool numbers them (0 is the empty text) and kept one after another
// in large pieces: reading a file makes no string per text. A file reader
// has its own, so that files can be read on several threads at once.
class FileTexts
{
public:
    FileTexts();

    CellPool::Id Intern(QStringView text);
    // Valid as long as the texts are: a piece never moves.
    QStringView Text(CellPool::Id id) const
    {
        const Place &place = places[int(id)];
        return QStringView(pieces[place.piece].constData() + place.start, place.length);
    }
    int Count() const { return places.size(); }

private:
    struct Place
    {
        int piece;
        int start;
        int length;
    };

    QVector<QString> pieces; // filled up to their capacity, never beyond
    QVector<Place> places;
    TextIdTable table;
};

#endif
