/* Library modules that programs import by name: MathR, MathCL, FormStr,
 * O2Strings and xrFName; and the outside layers they build on: the ISO
 * module Strings, MathL, FormOut and the platform's file-name syntax.
 *
 * Open arrays travel as the address of the first element and the element
 * count. INTEGER positions and counts of O2Strings are 16-bit values passed
 * widened to 32 bits. */
#ifndef KRT_LIB_H
#define KRT_LIB_H

#include "krt_types.h"

KRT_INTERFACE_BEGIN

/* ---- MathR: elementary functions on REAL ----
 * Domain errors raise an exception of the module's source with a number
 * 0..9 and a message beginning "MathR.".
 * NaN arguments: every domain test is an ordered comparison on one argument,
 * which a NaN never fails; the other argument of power, log and arctan2 is
 * still tested, in the documented order (log: the base, then x). So
 * log(NaN, -1.0) raises 5, log(-1.0, NaN) raises 6, power(0.0, NaN)
 * raises 4. Once the tests have passed, a NaN argument yields NaN and no
 * later step raises or traps: log(NaN, 1.0) is NaN (no zero divisor reaches
 * KRT_DIVR_F), power(NaN, 0.0) and power(1.0, NaN) are NaN (not libm's
 * 1.0), arctan2 of a NaN and a zero is NaN. */
void MathR_BEGIN(void);
float MathR_sqrt(float x);
float MathR_exp(float x);
float MathR_ln(float x);
float MathR_sin(float x);
float MathR_cos(float x);
float MathR_tan(float x);
float MathR_arcsin(float x);
float MathR_arccos(float x);
float MathR_arctan(float x);
float MathR_power(float base, float exponent);
float MathR_round(float x);
float MathR_log(float x, float base);
float MathR_arctan2(float x, float y); /* abscissa first */
float MathR_sinh(float x);
float MathR_cosh(float x);
float MathR_tanh(float x);
float MathR_arcsinh(float x);
float MathR_arccosh(float x);
float MathR_arctanh(float x);
extern KRT_ModuleDesc MathR_desc;

/* ---- MathCL: elementary functions on LONGCOMPLEX ----
 * The module's own test is log's base <= 0 (error 0, "MathCL.log: negative
 * or zero base"); other failures are the callees': MathL's domain errors,
 * the zero divisor of KRT_DIVL_F, trap 10 of CPLX_LDIV.
 * NaN arguments (a NaN in either part of a LONGCOMPLEX): log's base test is
 * made first whatever z is, so log(NaN, -2.0) raises 0. After it log, power
 * and arctan2 yield (NaN, NaN) for a NaN argument, and no step that the
 * other argument would make fail is reached: log(0, NaN) asks MathL for no
 * ln of 0, log(NaN, 1.0) divides by no zero, power(0, NaN) asks MathL for
 * no power of 0, arctan2(NaN, i) divides by no zero. */
void MathCL_BEGIN(void);
extern const KRT_LONGCOMPLEX MathCL_i;
extern const KRT_LONGCOMPLEX MathCL_zero;
double MathCL_abs(KRT_LONGCOMPLEX z);
KRT_LONGCOMPLEX MathCL_conj(KRT_LONGCOMPLEX z);
KRT_LONGCOMPLEX MathCL_power(KRT_LONGCOMPLEX base, double exponent);
KRT_LONGCOMPLEX MathCL_sqrt(KRT_LONGCOMPLEX z);
KRT_LONGCOMPLEX MathCL_exp(KRT_LONGCOMPLEX z);
KRT_LONGCOMPLEX MathCL_ln(KRT_LONGCOMPLEX z);
KRT_LONGCOMPLEX MathCL_log(KRT_LONGCOMPLEX z, double base);
KRT_LONGCOMPLEX MathCL_sin(KRT_LONGCOMPLEX z);
KRT_LONGCOMPLEX MathCL_cos(KRT_LONGCOMPLEX z);
KRT_LONGCOMPLEX MathCL_tan(KRT_LONGCOMPLEX z);
KRT_LONGCOMPLEX MathCL_arcsin(KRT_LONGCOMPLEX z);
KRT_LONGCOMPLEX MathCL_arccos(KRT_LONGCOMPLEX z);
KRT_LONGCOMPLEX MathCL_arctan(KRT_LONGCOMPLEX z);
KRT_LONGCOMPLEX MathCL_arctan2(KRT_LONGCOMPLEX z1, KRT_LONGCOMPLEX z2);
KRT_LONGCOMPLEX MathCL_sinh(KRT_LONGCOMPLEX z);
KRT_LONGCOMPLEX MathCL_cosh(KRT_LONGCOMPLEX z);
KRT_LONGCOMPLEX MathCL_tanh(KRT_LONGCOMPLEX z);
KRT_LONGCOMPLEX MathCL_arcsinh(KRT_LONGCOMPLEX z);
KRT_LONGCOMPLEX MathCL_arccosh(KRT_LONGCOMPLEX z);
KRT_LONGCOMPLEX MathCL_arctanh(KRT_LONGCOMPLEX z);
extern KRT_ModuleDesc MathCL_desc;

/* ---- FormStr: formatted text into arrays, whole numbers out of them ----
 * The argument list is passed on to FormOut_format untouched. */
void FormStr_BEGIN(void);
void FormStr_print(char *dest, uint32_t dest_length, const char *format, uint32_t format_length,
                   const void *args, uint32_t args_size);
void FormStr_append(char *dest, uint32_t dest_length, const char *format, uint32_t format_length,
                    const void *args, uint32_t args_size);
void FormStr_image(char *dest, uint32_t dest_length, uint32_t *position, const char *format,
                   uint32_t format_length, const void *args, uint32_t args_size);
void FormStr_iscan(int32_t *number, const char *source, uint32_t source_length,
                   uint32_t *position, KRT_BOOLEAN *done);

/* ---- O2Strings: Oberon-2 string operations; nothing raises ---- */
void O2Strings_BEGIN(void);
int16_t O2Strings_Length(const char *s, uint32_t s_length);
void O2Strings_Insert(const char *source, uint32_t source_length, int32_t pos, char *dest,
                      uint32_t dest_length);
void O2Strings_Append(const char *extra, uint32_t extra_length, char *dest, uint32_t dest_length);
void O2Strings_Delete(char *s, uint32_t s_length, int32_t pos, int32_t n);
void O2Strings_Replace(const char *source, uint32_t source_length, int32_t pos, char *dest,
                       uint32_t dest_length);
void O2Strings_Extract(const char *source, uint32_t source_length, int32_t pos, int32_t n,
                       char *dest, uint32_t dest_length);
int16_t O2Strings_Pos(const char *pattern, uint32_t pattern_length, const char *s,
                      uint32_t s_length, int32_t pos);
void O2Strings_Cap(char *s, uint32_t s_length);
extern KRT_ModuleDesc O2Strings_desc;

/* ---- xrFName: splitting file names ---- */
typedef struct xrFName_FileNameParts {
  KRT_BOOLEAN ok;   /* a non-empty base name or extension */
  uint32_t dirPos;  /* where the directory starts: 0 */
  uint32_t dirLen;  /* its length, without the separator ending it ("/" alone: 1) */
  uint32_t namePos; /* where the base name starts */
  uint32_t nameLen; /* its length */
  uint32_t extPos;  /* where the extension starts, after its separator */
  uint32_t extLen;  /* its length; 0: no extension */
} xrFName_FileNameParts;

void xrFName_BEGIN(void);
void xrFName_KRT_ParseFileName(const char *name, uint32_t name_length, xrFName_FileNameParts *result);
void xrFName_KRT_SplitFileName(const char *name, uint32_t name_length, char *dir, uint32_t dir_length,
                               char *base, uint32_t base_length, char *ext, uint32_t ext_length);
void xrFName_KRT_ExtractPath(const char *name, uint32_t name_length, char *dir, uint32_t dir_length);
void xrFName_KRT_ExtractBaseName(const char *name, uint32_t name_length, char *base,
                                 uint32_t base_length);
void xrFName_KRT_ExtractFileExt(const char *name, uint32_t name_length, char *ext,
                                uint32_t ext_length);

/* ---- Outside layers (support/) ---- */

/* The platform's file-name syntax, read by xrFName at every call. POSIX
 * values at load: '/', '.', ':' and no prefix platform. */
extern char pathEnd;
extern char extSep;
extern char drvSep;
extern KRT_BOOLEAN pl_msdos;
extern KRT_BOOLEAN pl_vms;
extern KRT_BOOLEAN pl_amiga;

/* ISO Strings: only what the library modules use. Concat writes a then b
 * into dest, truncated to its capacity, NUL-terminated when shorter. */
void Strings_BEGIN(void);
void Strings_Concat(const char *a, uint32_t a_length, const char *b, uint32_t b_length, char *dest,
                    uint32_t dest_length);

/* MathL: the LONGREAL functions MathCL builds on; domain errors raise like
 * MathR's, with messages beginning "MathL.". */
void MathL_BEGIN(void);
double MathL_sqrt(double x);
double MathL_exp(double x);
double MathL_ln(double x);
double MathL_sin(double x);
double MathL_cos(double x);
double MathL_power(double base, double exponent);
double MathL_arctan2(double x, double y); /* abscissa first */

/* FormOut: interprets a format and delivers the text in pieces, in order,
 * through write(context, text, text_length, count). See support/FormOut.cpp
 * for the directives and the argument-list layout. */
typedef void (*FormOut_WriteProc)(void *context, const char *text, uint32_t text_length,
                                  uint32_t count);
void FormOut_BEGIN(void);
void FormOut_format(void *context, FormOut_WriteProc write, const char *format,
                    uint32_t format_length, uint32_t layout, const void *args, uint32_t args_size);

#if defined(__i386__)
KRT_STATIC_ASSERT(offsetof(xrFName_FileNameParts, dirPos) == 4, fnameparts_dirpos);
KRT_STATIC_ASSERT(offsetof(xrFName_FileNameParts, extLen) == 24, fnameparts_extlen);
KRT_STATIC_ASSERT(sizeof(xrFName_FileNameParts) == 28, fnameparts_size);
#endif

KRT_INTERFACE_END

#endif
