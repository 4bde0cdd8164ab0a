// Arithmetic of COMPLEX (two REALs) and LONGCOMPLEX (two LONGREALs), real part
// first. Each component is worked out in the x87 unit's extended precision
// and rounded once, when it is stored: the stores go through volatile
// variables because the compiler may otherwise keep the extended value and
// hand excess precision to the caller.
#include "krt_rts.h"

namespace {
typedef long double ext;

template <class C, class T>
inline C pair(T re, T im) {
  volatile T r = re, i = im;
  C z;
  z.re = r;
  z.im = i;
  return z;
}

template <class C>
inline int32_t cmp(C a, C b) {
  return (a.re == b.re && a.im == b.im) ? 0 : 1;  // a NaN compares unequal
}

template <class C, class T>
inline C mul(C a, C b) {
  return pair<C, T>(T(ext(a.re) * b.re - ext(a.im) * b.im), T(ext(a.re) * b.im + ext(a.im) * b.re));
}

// The divisor's squared modulus is formed in the component type, so a
// divisor whose square underflows there counts as zero.
template <class C, class T, T divide(T, T)>
inline C div(C a, C b) {
  volatile T d = ext(b.re) * b.re + ext(b.im) * b.im;
  if (d == 0) KRT_TRAP_F(KRT_TRAP_complexDivException);
  volatile T re = ext(a.re) * b.re + ext(a.im) * b.im;
  volatile T im = ext(a.im) * b.re - ext(a.re) * b.im;
  return pair<C, T>(divide(re, d), divide(im, d));
}
}  // namespace

extern "C" {

int32_t CPLX_CMP(KRT_COMPLEX a, KRT_COMPLEX b) { return cmp(a, b); }

KRT_COMPLEX CPLX_ADD(KRT_COMPLEX a, KRT_COMPLEX b) {
  return pair<KRT_COMPLEX, float>(a.re + b.re, a.im + b.im);
}

KRT_COMPLEX CPLX_SUB(KRT_COMPLEX a, KRT_COMPLEX b) {
  return pair<KRT_COMPLEX, float>(a.re - b.re, a.im - b.im);
}

KRT_COMPLEX CPLX_MUL(KRT_COMPLEX a, KRT_COMPLEX b) { return mul<KRT_COMPLEX, float>(a, b); }

KRT_COMPLEX CPLX_DIV(KRT_COMPLEX a, KRT_COMPLEX b) {
  return div<KRT_COMPLEX, float, KRT_DIVR_F>(a, b);
}

// Sign bits inverted, so the negation of +0 is -0.
KRT_COMPLEX CPLX_NEG(KRT_COMPLEX a) { return pair<KRT_COMPLEX, float>(-a.re, -a.im); }

int32_t CPLX_LCMP(KRT_LONGCOMPLEX a, KRT_LONGCOMPLEX b) { return cmp(a, b); }

KRT_LONGCOMPLEX CPLX_LADD(KRT_LONGCOMPLEX a, KRT_LONGCOMPLEX b) {
  return pair<KRT_LONGCOMPLEX, double>(a.re + b.re, a.im + b.im);
}

KRT_LONGCOMPLEX CPLX_LSUB(KRT_LONGCOMPLEX a, KRT_LONGCOMPLEX b) {
  return pair<KRT_LONGCOMPLEX, double>(a.re - b.re, a.im - b.im);
}

KRT_LONGCOMPLEX CPLX_LMUL(KRT_LONGCOMPLEX a, KRT_LONGCOMPLEX b) {
  return mul<KRT_LONGCOMPLEX, double>(a, b);
}

KRT_LONGCOMPLEX CPLX_LDIV(KRT_LONGCOMPLEX a, KRT_LONGCOMPLEX b) {
  return div<KRT_LONGCOMPLEX, double, KRT_DIVL_F>(a, b);
}

KRT_LONGCOMPLEX CPLX_LNEG(KRT_LONGCOMPLEX a) {
  return pair<KRT_LONGCOMPLEX, double>(-a.re, -a.im);
}

KRT_LONGCOMPLEX CPLX_L(KRT_COMPLEX a) { return pair<KRT_LONGCOMPLEX, double>(a.re, a.im); }

}  // extern "C"
