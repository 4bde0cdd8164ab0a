/* Ends through KRT_ABORT with output still in the stream's buffer. */
#include <stdio.h>

#include "krt_services.h"

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  printf("unfinished line");
  KRT_ABORT();
}
