// The consumer's C++ part: every public header, compiled as C++ for i386.
#include "krt_arith.h"
#include "krt_channels.h"
#include "krt_heap.h"
#include "krt_iochan.h"
#include "krt_iso.h"
#include "krt_lib.h"
#include "krt_memory.h"
#include "krt_os.h"
#include "krt_rts.h"
#include "krt_services.h"
#include "krt_stabs.h"
#include "krt_types.h"
#include "krt_version.h"

static_assert(sizeof(void *) == 4, "built for i386");
