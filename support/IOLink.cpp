// IOLink: channels and their device tables. A channel is a number: 0 is the
// invalid channel, whose table has only the default procedures; 1 and up
// index the tables made by MakeChan. A number is checked against the table
// before it is used, so a stale or made-up channel is reported, not
// followed.
#include <stdlib.h>

#include "krt_iochan.h"
#include "krt_iso.h"

namespace {

// Slot 0 is the invalid channel, which leaves numbers 1 to 4095 for MakeChan.
enum { MAX_CHANNELS = 4096 };

// A null slot is free. Slot 0 is set by IOLink_BEGIN and never freed.
IOLink_DeviceTable *channels[MAX_CHANNELS];
IOLink_DeviceTable invalid_table;
// The id is incremented before it is handed out, so the first device gets 1 and never matches the
// invalid table's 0.
IOLink_DeviceId last_device = 0;  // 0 is the invalid channel's device
bool initialised = false;

// It passes the table's own device id, so RAISEdevException never turns this into wrongDevice;
// notAvailable is raised with an empty message.
[[noreturn]] void not_available(IOLink_DeviceTablePtr t) {
  IOLink_RAISEdevException(t->cid, t->did, IOChan_notAvailable, "", 0);
}
void no_look(IOLink_DeviceTablePtr t, char *, IOConsts_ReadResults *) { not_available(t); }
void no_skip(IOLink_DeviceTablePtr t) { not_available(t); }
void no_read(IOLink_DeviceTablePtr t, void *, uint32_t, uint32_t *) { not_available(t); }
void no_write(IOLink_DeviceTablePtr t, const void *, uint32_t) { not_available(t); }
// It writes nothing when length is 0, so a zero-length buffer is never touched.
void empty_name(IOLink_DeviceTablePtr, char *s, uint32_t length) {
  if (length > 0) s[0] = '\0';
}
void nothing(IOLink_DeviceTablePtr) {}

// doSkipLook shares no_look and doLnWrite shares no_skip because their signatures match. The
// zeroing clears errNum and flags. A device replaces only the procedures it supports.
void set_defaults(IOLink_DeviceTable *t, IOLink_DeviceId did, IOChan_ChanId cid) {
  *t = IOLink_DeviceTable{};
  t->did = did;
  t->cid = cid;
  t->result = IOConsts_notKnown;
  t->doLook = no_look;
  t->doSkip = no_skip;
  t->doSkipLook = no_look;
  t->doLnWrite = no_skip;
  t->doTextRead = no_read;
  t->doTextWrite = no_write;
  t->doRawRead = no_read;
  t->doRawWrite = no_write;
  t->doGetName = empty_name;
  t->doReset = nothing;
  t->doFlush = nothing;
  t->doFree = nothing;
}

[[noreturn]] void raise(uint32_t x, const char *s, uint32_t length) {
  EXCEPTIONS_RAISE(IOChan_source, x, s, length);
}

}  // namespace

extern "C" {

// The invalid table is set only here, so TableOf(0) is null until BEGIN has run.
void IOLink_BEGIN(void) {
  if (initialised) return;
  initialised = true;
  IOChan_BEGIN();
  set_defaults(&invalid_table, 0, 0);
  channels[0] = &invalid_table;
}

void IOLink_AllocateDeviceId(IOLink_DeviceId *did) { *did = ++last_device; }

// It takes the lowest free slot. *cid stays 0, the invalid channel, when all 4095 slots are taken
// or malloc fails, and no exception is raised.
void IOLink_MakeChan(IOLink_DeviceId did, IOChan_ChanId *cid) {
  *cid = 0;
  for (IOChan_ChanId c = 1; c < MAX_CHANNELS; c++) {
    if (channels[c] != nullptr) continue;
    auto *t = static_cast<IOLink_DeviceTable *>(malloc(sizeof(IOLink_DeviceTable)));
    if (t == nullptr) return;
    set_defaults(t, did, c);
    channels[c] = t;
    *cid = c;
    return;
  }
}

// The device's doFree runs while the table is still in place; only then is the slot emptied and
// the memory freed.
void IOLink_UnMakeChan(IOLink_DeviceId did, IOChan_ChanId *cid) {
  IOLink_DeviceTable *t = IOLink_DeviceTablePtrValue(*cid, did, IOChan_wrongDevice,
                                                     "IOLink.UnMakeChan: wrong device", 31);
  t->doFree(t);
  channels[*cid] = nullptr;
  free(t);
  *cid = 0;
}

IOLink_DeviceTablePtr IOLink_DeviceTablePtrValue(IOChan_ChanId cid, IOLink_DeviceId did, uint32_t x,
                                                 const char *s, uint32_t length) {
  if (!IOLink_IsDevice(cid, did)) raise(x, s, length);
  return channels[cid];
}

// Channel 0 never matches, so no device can claim or free the invalid table.
KRT_BOOLEAN IOLink_IsDevice(IOChan_ChanId cid, IOLink_DeviceId did) {
  return cid != 0 && cid < MAX_CHANNELS && channels[cid] != nullptr && channels[cid]->did == did;
}

// When the channel exists but belongs to another device, wrongDevice is raised instead of x. A
// channel with no table raises x as given.
void IOLink_RAISEdevException(IOChan_ChanId cid, IOLink_DeviceId did, uint32_t x, const char *s,
                              uint32_t length) {
  IOLink_DeviceTable *t = IOLink_TableOf(cid);
  if (t != nullptr && t->did != did) raise(IOChan_wrongDevice, "IOLink: wrong device", 20);
  raise(x, s, length);
}

KRT_BOOLEAN IOLink_IsIOException(void) { return IOChan_IsChanException(); }

uint32_t IOLink_IOException(void) { return IOChan_ChanException(); }

// Unlike IOLink_IsDevice, this returns the invalid table for channel 0.
IOLink_DeviceTablePtr IOLink_TableOf(IOChan_ChanId cid) {
  return cid < MAX_CHANNELS ? channels[cid] : nullptr;
}

}  // extern "C"
