/* Pushes back one character more than the look-ahead of a text channel on
 * /dev/null holds, through the record's own unget, and prints how many it
 * holds then. The error stream is the output, where a report of the broken
 * look-ahead goes. */
#include <stdio.h>
#include <unistd.h>

#include "krt_channels.h"
#include "krt_services.h"

int main(int argc, char **argv) {
  KRT_File file;
  IOLink_DeviceId did;
  IOChan_ChanId cid;
  IOLink_DeviceTablePtr table;
  xDevData_DevData d;
  void *name;
  uint8_t res;
  int i;
  KRT_Startup(argc, argv);
  xDevData_BEGIN();
  if (KRT_fOpen(&file, "/dev/null", KRT_fAccessRead | KRT_fModeText) != 0) return 1;
  xDevData_GetDID(&did);
  IOLink_MakeChan(did, &cid);
  xDevData_MakeName(&name, "/dev/null", 10, &res);
  table = IOLink_DeviceTablePtrValue(cid, did, 0, "", 0);
  xDevData_Open(table, file, name, xDevData_read | xDevData_text, 0, &res);
  if (res != 0) return 1;
  d = xDevData_GetDevData(table);
  dup2(1, 2);
  for (i = 0; i <= xDevData_AHEAD_SIZE; i++) d->unget(d, 'x');
  printf("not detected %u\n", (unsigned)d->aheadCount);
  return 0;
}
