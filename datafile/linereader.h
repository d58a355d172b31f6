#ifndef LINEREADER_H
#define LINEREADER_H

#include <QString>
#include <QStringView>

#include <memory>

class QIODevice;
class QTextDecoder;

// Reads the lines of a data file from a device, a chunk at a time. The text
// is decoded with the system's 8-bit codec unless a byte-order mark selects
// UTF-8, UTF-16 or UTF-32; LF or CR LF ends a line and is not part of it, and
// so is a CR at the very end (a CR LF cut short); the terminator of the last
// line gives no extra line.
class LineReader
{
public:
    // lineLimit: the longest line, in characters, worth reading; a longer one
    // ends the reading (TooLong) before more of it is read.
    LineReader(QIODevice *device, int lineLimit);
    ~LineReader();
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    // The next line, valid until the next call; false at the end of the text.
    bool Next(QStringView &line);
    // The next line as a string; a null string at the end of the text.
    QString NextString();
    bool TooLong() const { return tooLong; }

private:
    void Fill();
    // Hands out the line of `length` characters at `position`; the next line
    // starts at `next`.
    bool Take(QStringView &line, int length, int next);

    QIODevice *device;
    int lineLimit;
    qint64 chunkSize;
    std::unique_ptr<QTextDecoder> decoder;
    QString text;
    int position = 0; // start of the next line in `text`
    int scanned = 0;  // where the search for its line feed goes on
    bool atEnd = false;
    bool tooLong = false;
};

#endif
