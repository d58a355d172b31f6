#ifndef LARGEBLOCKS_H
#define LARGEBLOCKS_H

// Gives the memory of large blocks (the columns and orders of a large
// study) back to the system as soon as they are freed. By default the C
// library raises its threshold for that after the first large block is
// freed, and a long session then keeps the peak of every command it ran.
void ReturnLargeBlocksToTheSystem();

#endif
