#ifndef SHOWNTEXT_H
#define SHOWNTEXT_H

#include <QString>

// The most characters of a cell, title or name that the tables lay out.
// Laying out text costs time in its length, and a table shows a column
// wider than its view only to be scrolled: so the width of a column and
// what it paints come from at most this much of each text.
const int ShownTextLimit = 500;

// The text as a table shows it: the whole text, or the first ShownTextLimit
// characters of a longer one followed by "…".
QString ShownText(const QString &text);

#endif
