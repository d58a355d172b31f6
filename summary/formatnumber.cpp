#include "summary/formatnumber.h"

#include <cmath>

QString FormatNumber(double value, int mode)
{
    // Half away from zero on both sides of 0: the magnitude is rounded and the
    // sign put back, so -1.235 reads like 1.235 with a minus.
    double rounded = std::trunc(std::fabs(value) * 100 + 0.5) / 100;
    if (value < 0 && rounded != 0)
        rounded = -rounded;
    QString text = QString::number(rounded, 'g', 6);
    if (mode != 1 && mode != 2)
        return text;
    const int point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        text += QLatin1String(".00");
    else
        while (text.size() - point - 1 < 2)
            text += QLatin1Char('0');
    if (mode == 1)
        text += QLatin1Char('%');
    return text;
}
