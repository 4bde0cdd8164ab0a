/* What the two sample DLLs share: the calling contracts, the module record
   and the initialisation procedure their common entry procedure calls. */
#ifndef DLLMODULE_H
#define DLLMODULE_H

#include <stdint.h>

#define DLL_STDCALL __attribute__((stdcall))
#define DLL_CDECL __attribute__((cdecl))

/* The module record in .data: what the module is and where its areas lie.
   Nothing in the DLL reads it; it is there for tools that inspect the file,
   and its addresses are why .data has base relocations. */
struct module_record {
    const char *name;
    const char *procedure;  /* "Name(parameter,...)" of the export */
    const void *code;       /* the exported procedure */
    const void *vars;       /* the module's global variable area, .var */
    const void *data;       /* this record, in the .data area */
};

/* Start of .var (dllsections.s); the same name on every target. */
extern char module_vars[] __asm__("module_vars");

#define MODULE_RECORD(module, text, proc)                                      \
    __attribute__((used, section(".data"))) static struct module_record       \
        module_record = {module, text, (const void *)(proc), module_vars,     \
                         &module_record}

/* Each DLL's module initialisation: it has nothing to do. */
void module_init(void);

#endif
