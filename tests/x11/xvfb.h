// Every test of this folder runs on an X server of its own: a virtual frame
// buffer started before the first test and stopped after the last, on a
// display number the server picks itself, so parallel test processes never
// meet. Nothing here waits without a bound. A server that does not start is
// tried once more; if that fails too, every test fails at its start with
// the reason, without waiting for anything.
#pragma once

#include <X11/Intrinsic.h>

// The application context and display of the running server.
XtAppContext test_app();
Display *test_display();

// A fresh top-level shell on the test display.
Widget test_shell(const char *name);

// Runs the toolkit's pending work (events, timers) without blocking.
void test_flush();
