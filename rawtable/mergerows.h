#ifndef MERGEROWS_H
#define MERGEROWS_H

// Which rows a merged file holds.
enum MergeRows { FlaggedOnly = 0, UnflaggedOnly = 1, AllRows = 2 };

#endif
