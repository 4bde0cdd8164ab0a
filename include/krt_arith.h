/* Entry points of the arithmetic support: long sets, shifts and rotations,
 * parameter copies, 64-bit integers, complex numbers and powers. */
#ifndef KRT_ARITH_H
#define KRT_ARITH_H

#include "krt_types.h"

KRT_INTERFACE_BEGIN

/* ---- xrLSETs: sets of more than 32 elements ----
 * A long set of L elements is an array of (L + 31) / 32 words, element i in
 * bit i % 32 of word i / 32. Bits above element L - 1 may hold anything; only
 * the comparisons mask them. The result array may be one of the operands;
 * the word operations and the shift and rotation return it. */
uint32_t *KRT_AND(uint32_t *result, const uint32_t *a, const uint32_t *b, uint16_t words);
uint32_t *KRT_OR(uint32_t *result, const uint32_t *a, const uint32_t *b, uint16_t words);
uint32_t *KRT_XOR(uint32_t *result, const uint32_t *a, const uint32_t *b, uint16_t words);
uint32_t *KRT_BIC(uint32_t *result, const uint32_t *a, const uint32_t *b, uint16_t words);
uint32_t *KRT_COMPLEMENT(uint32_t *result, const uint32_t *a, uint16_t words);
KRT_BOOLEAN KRT_SET_EQU(const uint32_t *a, const uint32_t *b, uint16_t length);
KRT_BOOLEAN KRT_SET_LEQ(const uint32_t *a, const uint32_t *b, uint16_t length);
void KRT_INCL(uint32_t *set, uint32_t element, uint16_t length);
void KRT_EXCL(uint32_t *set, uint32_t element, uint16_t length);
void KRT_LONGSET(uint32_t *set, uint32_t from, uint32_t to, uint16_t length);
KRT_BOOLEAN KRT_INL(uint32_t element, uint16_t length, const uint32_t *set);
uint32_t *KRT_ROTL(uint32_t *result, const uint32_t *set, int16_t length, int32_t count);
uint32_t *KRT_LSHL(uint32_t *result, const uint32_t *set, int16_t length, int32_t count);

/* ---- xrSETs: shifts and rotations of one word ---- */
int32_t KRT_ASH(int32_t x, int32_t n);
uint32_t KRT_ROT(uint32_t x, uint16_t length, int32_t n);
uint32_t KRT_LSH(uint32_t x, uint16_t length, int32_t n);

/* ---- xrcRTS: one-word sets, protection level ---- */
KRT_BOOLEAN KRT_IN(uint32_t element, uint16_t length, uint32_t set);
uint32_t KRT_SET(uint32_t from, uint32_t to, uint16_t length);
void KRT_PCOPY(void **p, uint32_t size);
void KRT_PFREE(void *copy);
int32_t KRT_PROT(void);

/* ---- xrInt64: 64-bit integers as (low, high) word pairs ----
 * Operands come by value, low word first; a TRUE result means overflow. */
void KRT_INTTO64(KRT_INT64 *result, int32_t x);
void KRT_CARDTO64(KRT_INT64 *result, uint32_t x);
int32_t KRT_IsNeg64(uint32_t low, uint32_t high);
KRT_BOOLEAN KRT_UnMinus64(KRT_INT64 *result, uint32_t low, uint32_t high);
KRT_BOOLEAN KRT_ADD64(KRT_INT64 *result, uint32_t a_low, uint32_t a_high, uint32_t b_low,
                      uint32_t b_high);
KRT_BOOLEAN KRT_64TOINT(int32_t *result, uint32_t low, uint32_t high);
KRT_BOOLEAN KRT_64TOCARD(uint32_t *result, uint32_t low, uint32_t high);
void KRT_MUL64(KRT_INT64 *result, int32_t a, uint32_t b);
int32_t KRT_CMP64(uint32_t a_low, uint32_t a_high, uint32_t b_low, uint32_t b_high);

/* ---- xrcACMPLX: COMPLEX and LONGCOMPLEX arithmetic ---- */
int32_t CPLX_CMP(KRT_COMPLEX a, KRT_COMPLEX b);
KRT_COMPLEX CPLX_ADD(KRT_COMPLEX a, KRT_COMPLEX b);
KRT_COMPLEX CPLX_SUB(KRT_COMPLEX a, KRT_COMPLEX b);
KRT_COMPLEX CPLX_MUL(KRT_COMPLEX a, KRT_COMPLEX b);
KRT_COMPLEX CPLX_DIV(KRT_COMPLEX a, KRT_COMPLEX b);
KRT_COMPLEX CPLX_NEG(KRT_COMPLEX a);
int32_t CPLX_LCMP(KRT_LONGCOMPLEX a, KRT_LONGCOMPLEX b);
KRT_LONGCOMPLEX CPLX_LADD(KRT_LONGCOMPLEX a, KRT_LONGCOMPLEX b);
KRT_LONGCOMPLEX CPLX_LSUB(KRT_LONGCOMPLEX a, KRT_LONGCOMPLEX b);
KRT_LONGCOMPLEX CPLX_LMUL(KRT_LONGCOMPLEX a, KRT_LONGCOMPLEX b);
KRT_LONGCOMPLEX CPLX_LDIV(KRT_LONGCOMPLEX a, KRT_LONGCOMPLEX b);
KRT_LONGCOMPLEX CPLX_LNEG(KRT_LONGCOMPLEX a);
KRT_LONGCOMPLEX CPLX_L(KRT_COMPLEX a);

/* ---- xrExponents: integer and real powers ---- */
double KRT_EXPRI(double base, int32_t power);
KRT_COMPLEX KRT_EXPCI(KRT_COMPLEX base, int32_t power);
KRT_LONGCOMPLEX KRT_EXPLI(KRT_LONGCOMPLEX base, int32_t power);
KRT_COMPLEX KRT_EXPCR(KRT_COMPLEX base, double power);
KRT_LONGCOMPLEX KRT_EXPLR(KRT_LONGCOMPLEX base, double power);

/* ---- xmRTSnat: the complex powers under a second set of names ---- */
KRT_COMPLEX KRT__EXPCI(KRT_COMPLEX base, int32_t power);
KRT_LONGCOMPLEX KRT__EXPLI(KRT_LONGCOMPLEX base, int32_t power);
KRT_COMPLEX KRT__EXPCR(KRT_COMPLEX base, double power);
KRT_LONGCOMPLEX KRT__EXPLR(KRT_LONGCOMPLEX base, double power);

/* ---- native_m: functions for natively compiled code ---- */
double KRT_frexp(double x, int32_t *exponent);
double KRT_arctan2l(double y, double x);
double KRT_reml(double a, double b);

KRT_INTERFACE_END

#endif
