#include "rawtable/showntext.h"

QString ShownText(const QString &text)
{
    if (text.size() <= ShownTextLimit)
        return text;
    // A character outside the basic plane is kept whole or left out.
    const int cut = text.at(ShownTextLimit - 1).isHighSurrogate() ? ShownTextLimit - 1 : ShownTextLimit;
    return text.left(cut) + QChar(0x2026);
}
