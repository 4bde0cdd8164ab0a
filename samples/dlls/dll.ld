/* Section layout of the sample DLLs: code, the module's global variables,
   the module record, an empty resource directory, an empty import
   directory, the exports, the base relocations. The linker fills in
   __image_base__ and __section_alignment__ from its options. */
SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .text __image_base__ + __section_alignment__ :
  {
    *(.text) *(.text.*)
  }
  .var BLOCK(__section_alignment__) :
  {
    *(.var) *(.bss) *(COMMON)
  }
  .data BLOCK(__section_alignment__) :
  {
    *(.data) *(.rdata) *(.rdata$*)
  }
  .rsrc BLOCK(__section_alignment__) :
  {
    KEEP(*(.rsrc))
  }
  .idata BLOCK(__section_alignment__) :
  {
    /* The terminating all-zero import descriptor, and nothing before it. */
    LONG(0); LONG(0); LONG(0); LONG(0); LONG(0);
  }
  .edata BLOCK(__section_alignment__) :
  {
    *(.edata)
  }
  .reloc BLOCK(__section_alignment__) :
  {
    *(.reloc)
  }
  /DISCARD/ :
  {
    *(.drectve) *(.note.GNU-stack) *(.eh_frame*) *(.pdata*) *(.xdata*) *(.comment) *(.debug*)
  }
}
