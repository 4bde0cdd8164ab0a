/* Writes "kept" and a line end through a file channel on the file given
 * and never closes it. "end": the program returns. "raise": a write to a
 * channel on /dev/full is flushed and the device error is not handled. */
#include <string.h>

#include "krt_channels.h"
#include "krt_services.h"

static IOChan_ChanId open_on(const char *path) {
  KRT_File file;
  IOLink_DeviceId did;
  IOChan_ChanId cid;
  void *name;
  uint8_t res;
  if (KRT_fOpen(&file, path, KRT_fModeNew | KRT_fAccessWrite | KRT_fModeText) != 0) return 0;
  xDevData_GetDID(&did);
  IOLink_MakeChan(did, &cid);
  xDevData_MakeName(&name, path, (uint32_t)strlen(path) + 1, &res);
  xDevData_Open(IOLink_DeviceTablePtrValue(cid, did, 0, "", 0), file, name,
                xDevData_write | xDevData_text, 0, &res);
  return cid;
}

int main(int argc, char **argv) {
  IOChan_ChanId kept, full;
  KRT_Startup(argc, argv);
  xDevData_BEGIN();
  if (argc < 3) return 1;
  kept = open_on(argv[1]);
  IOChan_TextWrite(kept, "kept", 4);
  IOChan_WriteLn(kept);
  if (strcmp(argv[2], "raise") == 0) {
    full = open_on("/dev/full");
    IOChan_TextWrite(full, "lost", 4);
    IOChan_Flush(full);
  }
  return 0;
}
