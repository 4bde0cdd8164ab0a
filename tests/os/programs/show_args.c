/* Child of the execution tests: prints its arguments one to a line in
 * brackets, then ends as its first argument asks: "exit N" exits with N,
 * "kill" ends through SIGTERM. */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv) {
  printf("%d", argc);
  for (int i = 1; i < argc; i++) printf(" [%s]", argv[i]);
  printf("\n");
  fflush(stdout);
  if (argc > 2 && strcmp(argv[1], "exit") == 0) return atoi(argv[2]);
  if (argc > 1 && strcmp(argv[1], "kill") == 0) raise(SIGTERM);
  return 0;
}
