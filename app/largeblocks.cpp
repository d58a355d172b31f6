#include "app/largeblocks.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void ReturnLargeBlocksToTheSystem()
{
#if defined(__GLIBC__)
    // A fixed threshold: blocks of 1 MiB and more are mapped on their own.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}
