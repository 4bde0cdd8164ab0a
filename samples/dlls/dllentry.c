/* The entry procedure of both sample DLLs: the loader calls it with the
   instance, the reason and a reserved word; it removes its own arguments. */
#include "dllmodule.h"

enum { PROCESS_DETACH = 0, PROCESS_ATTACH = 1 };

int32_t DLL_STDCALL DllEntry(void *instance, uint32_t reason, void *reserved)
{
    (void)instance;
    (void)reserved;
    if (reason == PROCESS_ATTACH)
        module_init();
    /* Detach and the thread notifications need nothing. Loading never fails. */
    return 1;
}
