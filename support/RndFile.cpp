// RndFile: positions of file channels, as 64-bit integers (low word first).
// Only the positioning of channels that the file-channel device made is
// offered here; a channel of another device raises wrongDevice.
#include "krt_channels.h"

namespace {

bool initialised = false;

IOLink_DeviceTable *file_table(IOChan_ChanId cid) {
  IOLink_DeviceId did;
  xDevData_GetDID(&did);
  return IOLink_DeviceTablePtrValue(cid, did, IOChan_wrongDevice, "RndFile: not a file channel", 27);
}

}  // namespace

extern "C" {

void RndFile_BEGIN(void) {
  if (initialised) return;
  initialised = true;
  IOLink_BEGIN();
  xDevData_BEGIN();
}

RndFile_FilePos RndFile_StartPos(IOChan_ChanId cid) {
  file_table(cid);
  return RndFile_FilePos{0, 0};
}

RndFile_FilePos RndFile_CurrentPos(IOChan_ChanId cid) {
  RndFile_FilePos p;
  xDevData_CurrentPos(file_table(cid), &p);
  return p;
}

RndFile_FilePos RndFile_EndPos(IOChan_ChanId cid) {
  RndFile_FilePos p;
  xDevData_Length(file_table(cid), &p);
  return p;
}

void RndFile_SetPos(IOChan_ChanId cid, RndFile_FilePos pos) { xDevData_SetPos(file_table(cid), pos); }

}  // extern "C"
