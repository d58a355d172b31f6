#ifndef PROCESSSETUP_H
#define PROCESSSETUP_H

// What main() sets for the whole process before the application starts.
// A write beyond the file-size limit (RLIMIT_FSIZE) then fails with "File
// too large" and is reported like a full disk, instead of the signal
// SIGXFSZ ending the program in the middle of a merge.
void PrepareProcess();

#endif
