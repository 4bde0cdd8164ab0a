// Helpers of the channel tests: a file channel opened the way a program
// opens one (a file of the file layer, a channel of the file device from
// IOLink, device data attached by xDevData_Open), and a runner that reports
// the channel exception a body raises.
#pragma once

#include <string>

#include "catch_trap.h"
#include "krt_channels.h"

inline int64_t value(const KRT_INT64 &v) { return int64_t((uint64_t(v.high) << 32) | v.low); }
inline KRT_INT64 pos(int64_t v) { return {uint32_t(uint64_t(v)), uint32_t(uint64_t(v) >> 32)}; }

struct Channel {
  IOChan_ChanId cid = 0;
  IOLink_DeviceTablePtr table = nullptr;
  KRT_File file = nullptr;
};

// Opens path with the file layer's flags and attaches device data with the
// channel flags; the ISO open result (0 when opened).
inline int open_channel(Channel &c, const std::string &path, uint32_t file_flags, uint8_t chan_flags,
                        uint8_t buffer_mode = 0) {
  xDevData_BEGIN();
  const int32_t r = KRT_fOpen(&c.file, path.c_str(), file_flags);
  if (r != 0) return r;
  IOLink_DeviceId did;
  xDevData_GetDID(&did);
  IOLink_MakeChan(did, &c.cid);
  if (c.cid == IOChan_InvalidChan()) return ChanConsts_outOfChans;
  c.table = IOLink_DeviceTablePtrValue(c.cid, did, IOChan_wrongDevice, "", 0);
  void *name = nullptr;
  uint8_t res = 99;
  xDevData_MakeName(&name, path.c_str(), uint32_t(path.size() + 1), &res);
  if (res == 0) xDevData_Open(c.table, c.file, name, chan_flags, buffer_mode, &res);
  if (res != 0) xDevData_UnMakeName(&name);
  return res;
}

// Closes the device data, the file and the channel.
inline void close_channel(Channel &c) {
  if (c.table == nullptr) return;
  IOLink_DeviceId did;
  xDevData_GetDID(&did);
  xDevData_Close(c.table);
  KRT_fClose(&c.file);
  IOLink_UnMakeChan(did, &c.cid);
  c.table = nullptr;
}

struct Raised {
  bool raised = false;
  int32_t number = -1;
  std::string message;
};

template <class F>
void call_body(void *f) {
  (*static_cast<F *>(f))();
}

// Runs body under a handler frame. The body's frames must hold nothing with
// a destructor: a raise leaves them by a long jump.
template <class F>
Raised run(F body) {
  Raised r;
  char message[KRT_MESSAGE_SIZE];
  r.raised = catch_trap(call_body<F>, &body, &r.number, message) != 0;
  if (r.raised) r.message = message;
  return r;
}
