#ifndef RESOURCES_H
#define RESOURCES_H

// Registers the compiled-in pictures (":/img/..."). The resources live in a
// static library, so they are pulled in by name; safe to call more than once.
void InitResources();

#endif
