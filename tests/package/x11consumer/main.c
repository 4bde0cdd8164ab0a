/* The C side of the x11macros consumer: starts the run-time and runs the
 * C++ side, which calls the macro library. */
#include "krt_services.h"

void X11Probe_Run(void);

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  X11Probe_Run();
  return 0;
}
