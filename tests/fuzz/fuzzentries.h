#ifndef FUZZENTRIES_H
#define FUZZENTRIES_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The entry functions of the fuzz targets: each feeds one arbitrary input
// through the program's own handling of that kind of input. libFuzzer calls
// them with generated inputs; the regression test calls them with the kept
// inputs. A fault aborts the process (a sanitizer report or FuzzCheck). The
// program's widget application object must exist (the models load pictures,
// the window target shows the window).
using FuzzEntry = int (*)(const uint8_t *data, size_t size);

int FuzzDataFile(const uint8_t *data, size_t size);
int FuzzUnzip(const uint8_t *data, size_t size);
int FuzzCloudAnswer(const uint8_t *data, size_t size);
int FuzzWindow(const uint8_t *data, size_t size);
int FuzzSteps(const uint8_t *data, size_t size);

// A property every input must keep; a broken one is a finding.
inline void FuzzCheck(bool holds, const char *what)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

#endif
