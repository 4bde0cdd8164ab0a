# The two sections every sample DLL has whatever its code: the module's
# global variable area and an empty resource directory.

# .var: uninitialised, readable and writable. The samples have no globals;
# one reserved word keeps the section in the file, since the linker leaves
# out sections of no size.
	.section .var,"bw"
	.balign 4
	.globl module_vars
module_vars:
	.space 4

# .rsrc: a resource directory with no entries (characteristics, time stamp,
# version, no named and no numbered entries).
	.section .rsrc,"dr"
	.balign 4
	.long 0, 0
	.short 0, 0, 0, 0
