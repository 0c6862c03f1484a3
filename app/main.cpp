/*
 * Exports an unmangled entry point that ignores its argument and returns 0.
 */
#include "toolkit/entry.h"

extern "C" __attribute__((visibility("default"))) int quorvel_app_main(toolkit::HostContext *)
{
    return 0;
}
