// XIOChan: cuts the file behind a file channel at the channel's current
// position, which becomes the end of the file; the channel stays open there.
#include "krt_channels.h"

namespace {

IOLink_DeviceId fileDevice = 0;
bool initialised = false;

}  // namespace

extern "C" {

void XIOChan_BEGIN(void) {
  if (initialised) return;
  initialised = true;
  IOLink_BEGIN();
  xDevData_BEGIN();
  IOChan_BEGIN();
  xDevData_GetDID(&fileDevice);
}

// The position counts a character held by Look as read; flushing drops it
// and writes out the stream, and the stream is put back at the position
// before the length changes.
void XIOChan_Truncate(IOChan_ChanId cid) {
  static const char who[] = "XIOChan.Truncate";
  IOLink_DeviceTablePtr t = IOLink_DeviceTablePtrValue(cid, fileDevice, IOChan_notAvailable, who, sizeof who - 1);
  KRT_INT64 position;
  xDevData_CurrentPos(t, &position);
  IOChan_Flush(cid);
  KRT_File file = xDevData_GetDevData(t)->file;
  KRT_fSeek(file, &position, 0);
  int32_t e = KRT_fChSize(file);
  if (e != 0) xDevData_SoftError(t, &e);
}

}  // extern "C"
