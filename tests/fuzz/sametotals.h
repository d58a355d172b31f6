#ifndef SAMETOTALS_H
#define SAMETOTALS_H

#include "summary/summaryrecord.h"

#include <algorithm>

// Two records count the same rows with the same figures per response type.
inline bool SameTotals(const SummaryRecord &a, const SummaryRecord &b)
{
    return a.rows == b.rows && std::equal(a.counts, a.counts + 4, b.counts)
           && std::equal(a.rtSums, a.rtSums + 4, b.rtSums);
}

#endif
