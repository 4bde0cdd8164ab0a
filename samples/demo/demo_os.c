/* Demo of the operating-system interface, written as a library module's
 * client would: a file written and read back through the file layer, a
 * directory listed, today's date with its day number and the date 1000
 * days on, and child programs run and waited for. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "krt_os.h"

static void demo_os_file(const char *path) {
  static const char text[] = "Files go through the platform's buffered streams.";
  KRT_File f;
  uint32_t count = 0;
  KRT_INT64 size;
  char back[64] = {0};
  /* Creates the file for both reading and writing, so the same handle can read the text back. */
  if (KRT_fOpen(&f, path, KRT_fModeNew | KRT_fAccessRead | KRT_fAccessWrite) != 0) {
    printf("  cannot create %s\n", path);
    return;
  }
  /* sizeof text - 1 leaves out the terminating zero, so 49 bytes are written. */
  KRT_fWrite(f, text, sizeof text - 1, &count);
  KRT_fSize(f, &size);
  printf("  wrote %u bytes to %s, size %u\n", (unsigned)count, path, (unsigned)size.low);
  KRT_INT64 start = {0, 0};
  /* The write left the position at the end of the file, so it is moved back to 0 before reading. */
  KRT_fSeek(f, &start, 0);
  /* At most 63 bytes are read into the zeroed 64-byte buffer, which keeps a terminating zero for
     %s. */
  KRT_fRead(f, back, sizeof back - 1, &count);
  printf("  read back %u bytes: \"%s\"\n", (unsigned)count, back);
  KRT_fClose(&f);
}

static void demo_os_list(const char *dir) {
  KRT_DirSearch s;
  printf("  %s holds:\n", dir);
  /* KRT_DirOpen fills s with the first entry and KRT_DirNext with each later one. The loop runs
     while s.done is set, and KRT_DirClose ends the search. */
  for (KRT_DirOpen(&s, dir); s.done; KRT_DirNext(&s))
    printf("    %-12s %s %6d bytes, changed %04u-%02u-%02u\n", s.name, s.isDir ? "dir " : "file",
           (int)s.size, (unsigned)s.stamp1.year, (unsigned)s.stamp1.month, (unsigned)s.stamp1.day);
  KRT_DirClose(&s);
}

static void demo_os_dates(void) {
  KRT_DateTime now, later;
  KRT_GetTime(&now);
  /* later keeps now's time of day and fractions. As a result, KRT_TimeDayInt(later, now) gives
     1000 and KRT_TimeSecInt gives 86400 * 1000 = 86400000, which still fits in 32 bits. */
  KRT_TimeDayAdd(now, 1000, &later);
  printf("  today is %04u-%02u-%02u, day number %u of the Gregorian calendar\n", (unsigned)now.year,
         (unsigned)now.month, (unsigned)now.day,
         (unsigned)KRT_TimeDayNum(now.year, now.month, now.day));
  printf("  1000 days on it is %04u-%02u-%02u (%u days, %u seconds later)\n", (unsigned)later.year,
         (unsigned)later.month, (unsigned)later.day, (unsigned)KRT_TimeDayInt(later, now),
         (unsigned)KRT_TimeSecInt(later, now));
}

static void demo_os_children(void) {
  static const char program[] = "/bin/echo";
  static const char args[] = "  a child program, started without a shell: $HOME stays as it is";
  int32_t code = -1;
  ProgExec_BEGIN();
  /* The program and its arguments are passed with their lengths, including the terminating zero.
     Without a shell, $HOME reaches echo unexpanded. */
  if (ProgExec_Execute(program, sizeof program, args, sizeof args, &code))
    printf("  %s ended with exit code %d\n", program, (int)code);
  /* "/no/such/program" has 16 characters, plus one for the zero, giving 17. */
  if (!ProgExec_Execute("/no/such/program", 17, "", 1, &code))
    printf("  /no/such/program could not be run\n");
}

void demo_os(void) {
  char dir[] = "/tmp/krt_demo_XXXXXX";
  char path[64];
  printf("10. The operating-system interface: files, directories, dates, programs\n");
  if (mkdtemp(dir) == NULL) return;
  snprintf(path, sizeof path, "%s/notes.txt", dir);
  demo_os_file(path);
  /* path is reused to hold dir + "/sub". */
  KRT_CreateDirectory(strcat(strcpy(path, dir), "/sub"));
  demo_os_list(dir);
  demo_os_dates();
  demo_os_children();
  /* path is rebuilt because strcat left it ending in /sub. The file and the subdirectory must go
     before the directory can be removed. */
  snprintf(path, sizeof path, "%s/notes.txt", dir);
  KRT_Remove(path);
  snprintf(path, sizeof path, "%s/sub", dir);
  KRT_RemoveDirectory(path);
  KRT_RemoveDirectory(dir);
}
