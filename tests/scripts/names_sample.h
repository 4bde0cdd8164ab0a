/* The public header of the sample archive that the test of
 * scripts/check-names.sh runs the check on. Sample_Commented appears here
 * only in this comment, which declares nothing. */
#ifndef NAMES_SAMPLE_H
#define NAMES_SAMPLE_H

#include "krt_types.h"

KRT_INTERFACE_BEGIN
void Sample_Entry(void);
extern int32_t Sample_variable;
/* Defined in a file that does not include this header. */
void Sample_Forgotten(void);
KRT_INTERFACE_END

#endif
