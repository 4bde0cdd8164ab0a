/* Counts the instructions an i386 program executes, from the trace that
 * qemu-i386 writes with `-d nochain,in_asm,exec`: each translated block is
 * listed once with its instructions (in_asm), and every execution of a block
 * names the block's address (exec). Prints the total and the functions that
 * executed the most, like an instruction profiler would.
 *
 *   qemu-i386 -d nochain,in_asm,exec -D /dev/stdout PROGRAM | count-instructions [TOP]
 *
 * Host program: built by scripts/count-instructions.sh with the host's cc. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define BLOCKS (1u << 22) /* translated blocks remembered, by address */
#define NAMES 65536       /* function names */

static unsigned block_pc[BLOCKS], block_size[BLOCKS], block_name[BLOCKS];
static char *names[NAMES];
static unsigned long long executed[NAMES];

static unsigned name_index(const char *s) {
  unsigned h = 5381;
  for (const char *p = s; *p; p++) h = h * 33 + (unsigned char)*p;
  h %= NAMES;
  while (names[h] && strcmp(names[h], s)) h = (h + 1) % NAMES;
  if (!names[h]) names[h] = strdup(s);
  return h;
}

static unsigned block_slot(unsigned pc) {
  unsigned h = (pc * 2654435761u) >> 10 & (BLOCKS - 1);
  while (block_pc[h] && block_pc[h] != pc) h = (h + 1) & (BLOCKS - 1);
  return h;
}

int main(int argc, char **argv) {
  const int top = argc > 1 ? atoi(argv[1]) : 25;
  char line[1024];
  unsigned long long total = 0, unknown = 0;
  unsigned name = 0, first_pc = 0, size = 0;
  int in_block = 0;
  while (fgets(line, sizeof line, stdin)) {
    if (!strncmp(line, "IN:", 3)) {
      char *end = strchr(line, '\n');
      if (end) *end = 0;
      name = name_index(line[3] == ' ' && line[4] ? line + 4 : "?");
      in_block = 1;
      size = 0;
    } else if (in_block && !strncmp(line, "0x", 2)) {
      const unsigned pc = (unsigned)strtoul(line, NULL, 16);
      if (size++ == 0) first_pc = pc;
    } else if (in_block && line[0] == '\n') {
      const unsigned s = block_slot(first_pc);
      block_pc[s] = first_pc;  /* a block translated again replaces the old one */
      block_size[s] = size;
      block_name[s] = name;
      in_block = 0;
    } else if (!strncmp(line, "Trace", 5)) {
      const char *fields = strchr(line, '[');
      const char *pc_field = fields ? strchr(fields, '/') : NULL;
      if (!pc_field) continue;
      const unsigned s = block_slot((unsigned)strtoul(pc_field + 1, NULL, 16));
      if (!block_pc[s]) {
        unknown++;
        continue;
      }
      executed[block_name[s]] += block_size[s];
      total += block_size[s];
    }
  }
  printf("%llu instructions\n", total);
  if (unknown) printf("(%llu executions of blocks never listed)\n", unknown);
  for (int k = 0; k < top; k++) {
    int best = -1;
    for (int i = 0; i < NAMES; i++)
      if (names[i] && executed[i] && (best < 0 || executed[i] > executed[best])) best = i;
    if (best < 0) break;
    printf("%14llu  %s\n", executed[best], names[best]);
    executed[best] = 0;
  }
  return 0;
}
