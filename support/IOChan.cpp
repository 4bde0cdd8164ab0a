// IOChan: the device-independent channel operations. Each finds the
// channel's device table through IOLink and calls the device's procedure;
// a number that is no channel raises notAChannel.
#include "krt_iochan.h"
#include "krt_iso.h"

namespace {

// Guards against running the set-up twice. IOChan_BEGIN and IOLink_BEGIN call each other, and the
// flag is set before those calls, so the second entry returns at once.
bool initialised = false;

// A number of 4096 or more, or an empty slot, gives no table and raises notAChannel; the 21 is the
// length of the message. Channel 0 passes because it has the invalid table, whose procedures raise
// notAvailable instead.
IOLink_DeviceTable *table(IOChan_ChanId cid) {
  IOLink_DeviceTable *t = IOLink_TableOf(cid);
  if (t == nullptr) EXCEPTIONS_RAISE(IOChan_source, IOChan_notAChannel, "IOChan: not a channel", 21);
  return t;
}

}  // namespace

extern "C" {

// Stays null until IOChan_BEGIN has run; a raise with a null source traps with exException
// instead.
KRT_XSource *IOChan_source = nullptr;

// The source is allocated before IOLink_BEGIN, so IOLink's raises already have it.
void IOChan_BEGIN(void) {
  if (initialised) return;
  initialised = true;
  EXCEPTIONS_BEGIN();
  EXCEPTIONS_AllocateSource(&IOChan_source);
  IOLink_BEGIN();
}

// Channel 0 always has the invalid table, so the channel procedures can use this number without
// raising notAChannel.
IOChan_ChanId IOChan_InvalidChan(void) { return 0; }

void IOChan_Look(IOChan_ChanId cid, char *ch, IOConsts_ReadResults *res) {
  IOLink_DeviceTable *t = table(cid);
  t->doLook(t, ch, res);
}

void IOChan_Skip(IOChan_ChanId cid) {
  IOLink_DeviceTable *t = table(cid);
  t->doSkip(t);
}

void IOChan_SkipLook(IOChan_ChanId cid, char *ch, IOConsts_ReadResults *res) {
  IOLink_DeviceTable *t = table(cid);
  t->doSkipLook(t, ch, res);
}

void IOChan_WriteLn(IOChan_ChanId cid) {
  IOLink_DeviceTable *t = table(cid);
  t->doLnWrite(t);
}

void IOChan_TextRead(IOChan_ChanId cid, void *to, uint32_t maxChars, uint32_t *charsRead) {
  IOLink_DeviceTable *t = table(cid);
  t->doTextRead(t, to, maxChars, charsRead);
}

void IOChan_TextWrite(IOChan_ChanId cid, const void *from, uint32_t charsToWrite) {
  IOLink_DeviceTable *t = table(cid);
  t->doTextWrite(t, from, charsToWrite);
}

void IOChan_RawRead(IOChan_ChanId cid, void *to, uint32_t maxLocs, uint32_t *locsRead) {
  IOLink_DeviceTable *t = table(cid);
  t->doRawRead(t, to, maxLocs, locsRead);
}

void IOChan_RawWrite(IOChan_ChanId cid, const void *from, uint32_t locsToWrite) {
  IOLink_DeviceTable *t = table(cid);
  t->doRawWrite(t, from, locsToWrite);
}

void IOChan_GetName(IOChan_ChanId cid, char *s, uint32_t length) {
  IOLink_DeviceTable *t = table(cid);
  t->doGetName(t, s, length);
}

void IOChan_Reset(IOChan_ChanId cid) {
  IOLink_DeviceTable *t = table(cid);
  t->doReset(t);
}

void IOChan_Flush(IOChan_ChanId cid) {
  IOLink_DeviceTable *t = table(cid);
  t->doFlush(t);
}

// On channel 0 this writes the shared invalid table, so every later ReadResult of the invalid
// channel sees the value.
void IOChan_SetReadResult(IOChan_ChanId cid, IOConsts_ReadResults res) { table(cid)->result = res; }

IOConsts_ReadResults IOChan_ReadResult(IOChan_ChanId cid) { return table(cid)->result; }

ChanConsts_FlagSet IOChan_CurrentFlags(IOChan_ChanId cid) { return table(cid)->flags; }

// IOLink's device exceptions are raised from this same source, so they count here too.
KRT_BOOLEAN IOChan_IsChanException(void) { return EXCEPTIONS_IsCurrentSource(IOChan_source); }

// Traps with exException unless the exception being handled came from IOChan_source.
uint32_t IOChan_ChanException(void) { return EXCEPTIONS_CurrentNumber(IOChan_source); }

IOChan_DeviceErrNum IOChan_DeviceError(IOChan_ChanId cid) { return table(cid)->errNum; }

}  // extern "C"
