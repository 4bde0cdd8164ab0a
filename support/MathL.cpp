// The LONGREAL functions that MathCL builds on, over the platform's double
// functions. Domain errors raise an exception of the module's own source,
// numbered and worded like MathR's, with messages beginning "MathL.".
#include <math.h>

#include "krt_iso.h"
#include "krt_lib.h"

namespace {

EXCEPTIONS_ExceptionSource source;
bool initialised = false;

// The message is built in a fixed buffer: nothing is allocated on the way
// to the raise.
[[noreturn]] void raise0(uint32_t number, const char *text) {
  char message[80];
  Strings_Concat("MathL.", 6, text, 80, message, sizeof message);
  EXCEPTIONS_RAISE(source, number, message, sizeof message);
}

}  // namespace

extern "C" {

void MathL_BEGIN(void) {
  if (initialised) return;
  initialised = true;
  Strings_BEGIN();
  EXCEPTIONS_BEGIN();
  EXCEPTIONS_AllocateSource(&source);
}

double MathL_sqrt(double x) {
  if (x < 0) raise0(0, "sqrt: negative argument");
  return sqrt(x);
}

double MathL_exp(double x) { return exp(x); }

double MathL_ln(double x) {
  if (x <= 0) raise0(1, "ln: negative or zero argument");
  return log(x);
}

double MathL_sin(double x) { return sin(x); }
double MathL_cos(double x) { return cos(x); }

double MathL_power(double base, double exponent) {
  if (base <= 0) raise0(4, "power: negative or zero base");
  return pow(base, exponent);
}

double MathL_arctan2(double x, double y) {
  if (x == 0 && y == 0) raise0(7, "arctan2: zero arguments");
  return atan2(y, x);
}

}  // extern "C"
