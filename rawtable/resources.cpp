#include "rawtable/resources.h"

#include <QtGlobal>

static void InitCompiledResources()
{
    Q_INIT_RESOURCE(resources);
}

void InitResources()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    InitCompiledResources();
}
