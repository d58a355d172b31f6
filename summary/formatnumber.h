#ifndef FORMATNUMBER_H
#define FORMATNUMBER_H

#include <QString>

// The one number formatter of the statistics. mode 0: plain; 1: percentage
// ("75.00%"); 2: two decimals ("523.46"). Rounds half away from zero to two
// decimals, then writes six significant digits.
QString FormatNumber(double value, int mode);

#endif
