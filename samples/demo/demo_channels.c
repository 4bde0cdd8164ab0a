/* Demo of file channels, written as an ISO Modula-2 program uses them: a
 * file of the file layer made a channel of the file device, three lines
 * written and read back line by line through IOChan with their positions,
 * the file cut after its first line, and a device error caught. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "krt_channels.h"
#include "krt_rts.h"

/* Set by demo_open and read again by xDevData_Close at the end; there is one table at file scope,
   so only one channel opened through demo_open is handled at a time. */
static IOLink_DeviceTablePtr demo_table;

/* Returns nonzero only when the file opened and xDevData_Open reported ChanConsts_opened. The
   order is: file opened, channel made, its device table fetched, then the file opened on that
   table. If KRT_fOpen fails, the function returns 0 before any channel exists. */
static int demo_open(const char *path, IOChan_ChanId *cid, KRT_File *file) {
  IOLink_DeviceId did;
  void *name;
  uint8_t res;
  if (KRT_fOpen(file, path, KRT_fModeNew | KRT_fAccessRead | KRT_fAccessWrite) != 0) return 0;
  xDevData_GetDID(&did);
  IOLink_MakeChan(did, cid);
  demo_table = IOLink_DeviceTablePtrValue(*cid, did, IOChan_wrongDevice, "", 0);
  /* The length passed counts the terminating zero, so it is strlen + 1. */
  xDevData_MakeName(&name, path, (uint32_t)strlen(path) + 1, &res);
  xDevData_Open(demo_table, *file, name, xDevData_read | xDevData_write | xDevData_text, 0, &res);
  return res == ChanConsts_opened;
}

static long demo_pos(IOChan_ChanId cid) {
  int32_t at = -1;
  xFilePos_PosToInt(&at, RndFile_CurrentPos(cid));
  return at;
}

/* Rewinds, then records each line's position before reading it. Reading stops as soon as
   ReadResult reports endOfInput. After a line, Look peeks at the next character, and Skip consumes
   it only when it is a line mark. */
static void demo_read_lines(IOChan_ChanId cid) {
  char line[80], ch;
  uint32_t n;
  IOConsts_ReadResults res;
  RndFile_SetPos(cid, RndFile_StartPos(cid));
  for (;;) {
    long at = demo_pos(cid);
    /* At most 79 characters are read, so line[n] always has room for the terminating zero. */
    IOChan_TextRead(cid, line, sizeof line - 1, &n);
    if (IOChan_ReadResult(cid) == IOConsts_endOfInput) break;
    line[n] = '\0';
    printf("    at %3ld: \"%s\"\n", at, line);
    IOChan_Look(cid, &ch, &res);
    if (res == IOConsts_endOfLine) IOChan_Skip(cid);
  }
  printf("    end of input at %ld\n", demo_pos(cid));
}

void demo_channels(void) {
  static const char *const lines[] = {"Channels carry text and raw data,",
                                      "one line at a time or in blocks,",
                                      "over the file layer's buffered streams."};
  char dir[] = "/tmp/krt_demo_channels_XXXXXX", path[64], name[64];
  IOChan_ChanId cid;
  KRT_File file;
  char ch;
  IOConsts_ReadResults res;
  KRT_XHandler h;

  printf("11. Channel devices: a file written and read through a channel, cut, positioned\n");
  XIOChan_BEGIN();
  xFilePos_BEGIN();
  /* mkdtemp fills in the XXXXXX. If that fails, nothing has been created and the demo returns. */
  if (mkdtemp(dir) == NULL) return;
  snprintf(path, sizeof path, "%s/lines.txt", dir);
  if (!demo_open(path, &cid, &file)) return;
  IOChan_GetName(cid, name, sizeof name);
  printf("  channel %u on %s\n", (unsigned)cid, name);
  for (int i = 0; i < 3; i++) {
    IOChan_TextWrite(cid, lines[i], (uint32_t)strlen(lines[i]));
    IOChan_WriteLn(cid);
  }
  printf("  wrote 3 lines, now at %ld of %ld bytes; reading them back:\n", demo_pos(cid),
         (long)RndFile_EndPos(cid).low);
  demo_read_lines(cid);

  /* Rewind and skip one character. Look does not consume the next one, so the position printed is
     the one just after that character. */
  RndFile_SetPos(cid, RndFile_StartPos(cid));
  IOChan_Skip(cid);
  IOChan_Look(cid, &ch, &res);
  printf("  skipped one character, looked at '%c': the position is %ld\n", ch, demo_pos(cid));
  /* strlen(lines[0]) + 1 is 33 + 1 = 34, counting one byte for the first line's line mark.
     Truncate then cuts the file at that position. */
  RndFile_SetPos(cid, xFilePos_CardToPos((uint32_t)strlen(lines[0]) + 1));
  XIOChan_Truncate(cid);
  printf("  cut at %ld: the file now has %ld bytes:\n", demo_pos(cid), (long)RndFile_EndPos(cid).low);
  demo_read_lines(cid);

  KRT_XInitHandler(&h);
  /* The first return of _setjmp is 0. If SetPos raises, control comes back with a nonzero value
     and h.source describes the exception. Both paths end at KRT_XREMOVE. */
  if (_setjmp(h.jump_buffer) == 0) {
    RndFile_SetPos(cid, xFilePos_CardToPos(3000000000u));
    KRT_XOFF();
  } else {
    printf("  a position past 32 bits: soft device error #%d, \"%s\"\n", (int)h.source->number,
           h.source->message);
  }
  KRT_XREMOVE();

  /* The device is closed before its file, and the channel is unmade afterwards. The file is
     unlinked before rmdir, which only removes an empty directory. */
  xDevData_Close(demo_table);
  KRT_fClose(&file);
  IOLink_DeviceId did;
  xDevData_GetDID(&did);
  IOLink_UnMakeChan(did, &cid);
  unlink(path);
  rmdir(dir);
}
