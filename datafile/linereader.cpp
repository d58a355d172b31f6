#include "datafile/linereader.h"

#include <QIODevice>
#include <QTextCodec>
#include <QTextDecoder>

namespace {
// The first read is small, as a look at the header lines needs no more; the
// reads then grow to a size that reads long files in few steps.
const qint64 FirstChunkSize = 16 * 1024;
const qint64 ChunkSize = 256 * 1024;
}

LineReader::LineReader(QIODevice *device, int lineLimit)
    : device(device), lineLimit(lineLimit), chunkSize(FirstChunkSize)
{
}

LineReader::~LineReader() = default;

bool LineReader::Next(QStringView &line)
{
    if (tooLong)
        return false;
    for (;;) {
        // The text before `scanned` holds no line feed: each character is
        // looked at once, however many chunks a line spans.
        const int end = text.indexOf(QLatin1Char('\n'), scanned);
        if (end >= 0) {
            int length = end - position;
            if (length > 0 && text.at(end - 1) == QLatin1Char('\r'))
                --length;
            return Take(line, length, end + 1);
        }
        scanned = text.size();
        // Room for the CR of a line of the longest length.
        if (text.size() - position > lineLimit + 1) {
            tooLong = true;
            return false;
        }
        if (atEnd) {
            if (position >= text.size())
                return false;
            // A CR as the very last character is what is left of a CR LF.
            int length = text.size() - position;
            if (text.at(text.size() - 1) == QLatin1Char('\r'))
                --length;
            return Take(line, length, text.size());
        }
        Fill();
    }
}

bool LineReader::Take(QStringView &line, int length, int next)
{
    if (length > lineLimit) {
        tooLong = true;
        return false;
    }
    line = QStringView(text).mid(position, length);
    position = next;
    scanned = next;
    return true;
}

QString LineReader::NextString()
{
    QStringView line;
    if (!Next(line))
        return QString();
    // An empty line is an empty, not a null, string.
    return line.isEmpty() ? QString(QLatin1String("")) : line.toString();
}

void LineReader::Fill()
{
    const QByteArray bytes = device ? device->read(chunkSize) : QByteArray();
    chunkSize = qMin(chunkSize * 4, ChunkSize);
    if (bytes.isEmpty()) {
        atEnd = true;
        return;
    }
    if (!decoder) {
        QTextCodec *codec = QTextCodec::codecForUtfText(bytes, QTextCodec::codecForLocale());
        decoder.reset(codec->makeDecoder());
    }
    text.remove(0, position);
    scanned -= position;
    position = 0;
    text += decoder->toUnicode(bytes);
}
