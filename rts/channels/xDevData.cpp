// Device data for file channels: makes an open file of the file layer a
// channel of the ISO input/output library. Every transfer goes straight to
// the file layer, whose streams buffer by themselves; the record's transfer
// buffer is never made. Text mode translates nothing: the line end is LF in
// both directions. Reading pops the look-ahead first and only Look pushes
// back, so at most one character is ever held there. Where a record has its
// own transfer procedures and flushes no lines, TextRead, TextWrite and
// WriteLn take the file layer's stream themselves, with the same calls and
// results the procedures would have, and without their calls in between.
#include <string.h>

#include "krt_channels.h"
#include "krt_iso.h"
#include "krt_rts.h"
#include "krtInvariant.h"
#include "xosHandle.h"

namespace {

// The device's flags are the channel flags of a flag set, and the file
// layer's open results are the channel library's, taken by callers as they
// are: each pair of names must stand for one number.
constexpr bool same(int a, int b) { return a == b; }
static_assert(same(xDevData_read, ChanConsts_readFlag) && same(xDevData_write, ChanConsts_writeFlag) &&
              same(xDevData_text, ChanConsts_textFlag) && same(xDevData_raw, ChanConsts_rawFlag));
static_assert(same(KRT_fOpened, ChanConsts_opened) && same(KRT_fTooManyOpen, ChanConsts_tooManyOpen) &&
              same(KRT_fNoPermission, ChanConsts_wrongPermissions) &&
              same(KRT_fNoRoom, ChanConsts_noRoomOnDevice) &&
              same(KRT_fNoSuchFile, ChanConsts_noSuchFile) &&
              same(KRT_fWrongFileType, ChanConsts_wrongFileType) &&
              same(KRT_fNoMixedOps, ChanConsts_noMixedOperations) &&
              same(KRT_fOtherProblem, ChanConsts_otherProblem));

using DevData = xDevData_DevData;
using Table = IOLink_DeviceTablePtr;

constexpr char LF = '\n';
constexpr uint32_t BLOCK = 256;  // text is handed to the file layer in blocks of this size

IOLink_DeviceId device = 0;  // shared by every file channel
DevData ring = nullptr;      // the head of the ring of open records
bool initialised = false;

DevData record(Table t) { return static_cast<DevData>(t->cd); }

// ---- The file layer ----

// Text is read one character at a time, so a read of one character is the
// file layer's inline one.
int32_t dRead(DevData d, void *buffer, uint32_t length, uint32_t *count) {
  if (length == 1) return krt::read_char(d->file, static_cast<char *>(buffer), count);
  return KRT_fRead(d->file, buffer, length, count);
}

int32_t dWrite(DevData d, void *buffer, uint32_t length, uint32_t *count) {
  return KRT_fWrite(d->file, buffer, length, count);
}

int32_t dFlush(DevData) { return 0; }

// ---- Transfers of the mode: text and raw reading are the same, since
// text mode translates nothing ----

int32_t readThrough(DevData d, void *buffer, uint32_t length, uint32_t *count) {
  *count = 0;
  if (d->state & xDevData_flushLines) {
    const int32_t e = d->lowFlush(d);
    if (e != 0) return e;
  }
  if (length == 0) return 0;
  char *to = static_cast<char *>(buffer);
  uint32_t n = 0;
  while (n < length && d->aheadCount > 0) to[n++] = d->ahead[--d->aheadCount];
  *count = n;
  if (n == length) return 0;
  uint32_t got = 0;
  const int32_t e = d->lowRead(d, to + n, length - n, &got);
  *count = n + got;
  return e;
}

int32_t rawwrite(DevData d, void *buffer, uint32_t length, uint32_t *count) {
  d->aheadCount = 0;
  return d->lowWrite(d, buffer, length, count);
}

// Passes the text on in blocks of BLOCK characters: a block goes out when
// it is full and more follows, the last one partly filled. The count is of
// the characters taken into blocks, the one that failed included.
int32_t textwrite(DevData d, void *buffer, uint32_t length, uint32_t *count) {
  d->aheadCount = 0;
  *count = 0;
  char *from = static_cast<char *>(buffer);
  const bool flush_lines = (d->state & xDevData_flushLines) != 0;
  bool wrote_lf = false;
  while (*count < length) {
    const uint32_t n = length - *count < BLOCK ? length - *count : BLOCK;
    char *block = from + *count;
    if (flush_lines && !wrote_lf) wrote_lf = memchr(block, LF, n) != nullptr;
    *count += n;
    uint32_t written;
    const int32_t e = d->lowWrite(d, block, n, &written);
    if (e != 0) return e;
  }
  return wrote_lf ? d->lowFlush(d) : 0;
}

// Only Look and TextRead push back, each the one character just read, so
// the look-ahead never fills; release builds drop a character it has no
// room for.
void pushBack(DevData d, char ch) {
  KRT_INVARIANT("channel", d->aheadCount < xDevData_AHEAD_SIZE);
  if (d->aheadCount < xDevData_AHEAD_SIZE) d->ahead[d->aheadCount++] = ch;
}

// ---- Errors ----

[[noreturn]] void deviceError(Table t, int32_t error, uint32_t exception) {
  static const char digits[] = "0123456789ABCDEF";
  char text[9];
  t->errNum = error;
  for (int i = 0; i < 8; i++) text[i] = digits[(uint32_t(error) >> (28 - 4 * i)) & 15];
  text[8] = 'H';
  IOLink_RAISEdevException(t->cid, t->did, exception, text, sizeof text);
}

[[noreturn]] void notAvailable(Table t) {
  IOLink_RAISEdevException(t->cid, t->did, IOChan_notAvailable, "", 0);
}

void noLook(Table t, char *, IOConsts_ReadResults *) { notAvailable(t); }
void noSkip(Table t) { notAvailable(t); }
void noRead(Table t, void *, uint32_t, uint32_t *) { notAvailable(t); }
void noWrite(Table t, const void *, uint32_t) { notAvailable(t); }

// The record of a table that positioning works on; a closed one has none.
DevData openRecord(Table t) {
  DevData d = record(t);
  if (d == nullptr) notAvailable(t);
  return d;
}

// ---- Device procedures ----

void Look(Table t, char *ch, IOConsts_ReadResults *res) {
  DevData d = record(t);
  char c;
  uint32_t n = 0;
  if (d->modeRead(d, &c, 1, &n) != 0 || n == 0) {
    *res = IOConsts_endOfInput;  // a failed read is reported as the end, not raised
  } else {
    *ch = c;
    *res = c == LF ? IOConsts_endOfLine : IOConsts_allRight;
    d->unget(d, c);
  }
  t->result = *res;
}

void Skip(Table t) {
  DevData d = record(t);
  char c;
  uint32_t n = 0;
  int32_t e = d->modeRead(d, &c, 1, &n);
  if (e != 0) xDevData_HardError(t, &e);
  if (n == 0) IOLink_RAISEdevException(t->cid, t->did, IOChan_skipAtEnd, "", 0);
  t->result = IOConsts_allRight;
}

void SkipLook(Table t, char *ch, IOConsts_ReadResults *res) {
  Skip(t);
  Look(t, ch, res);
}

// Reads up to the line end, which stays to be read (or skipped) next.
void TextRead(Table t, void *to, uint32_t max, uint32_t *count) {
  DevData d = record(t);
  char *text = static_cast<char *>(to);
  uint32_t total = 0;
  *count = 0;
  if (max == 0) {
    t->result = IOConsts_allRight;
    return;
  }
  // With the record's own procedures in place (a client may have put its
  // own there) and nothing held back, the file layer reads the line as
  // readThrough and dRead would take it, a character at a time, without
  // their calls in between.
  if (d->modeRead == readThrough && d->lowRead == dRead && (d->state & xDevData_flushLines) == 0 &&
      d->aheadCount == 0) {
    switch (krt::read_line(d->file, text, max, count)) {
      case krt::LineEnd::FULL:
        t->result = IOConsts_allRight;
        break;
      case krt::LineEnd::LF:
        d->unget(d, LF);
        t->result = *count > 0 ? IOConsts_allRight : IOConsts_endOfLine;
        break;
      case krt::LineEnd::END:
        t->result = *count > 0 ? IOConsts_allRight : IOConsts_endOfInput;
        break;
      case krt::LineEnd::ERROR: {
        int32_t e = krt::error_number();
        xDevData_HardError(t, &e);
      }
    }
    return;
  }
  for (;;) {
    char c;
    uint32_t n = 0;
    int32_t e = d->modeRead(d, &c, 1, &n);
    if (e != 0) {
      *count = total;
      xDevData_HardError(t, &e);
    }
    if (n == 0) {
      t->result = total > 0 ? IOConsts_allRight : IOConsts_endOfInput;
      break;
    }
    if (c == LF) {
      d->unget(d, c);
      t->result = total > 0 ? IOConsts_allRight : IOConsts_endOfLine;
      break;
    }
    text[total++] = c;
    if (total == max) {
      t->result = IOConsts_allRight;
      break;
    }
  }
  *count = total;
}

void RawRead(Table t, void *to, uint32_t max, uint32_t *count) {
  DevData d = record(t);
  *count = 0;
  if (max == 0) return;
  int32_t e = d->modeRead(d, to, max, count);
  if (e != 0) xDevData_HardError(t, &e);
  t->result = *count > 0 ? IOConsts_allRight : IOConsts_endOfInput;
}

// Whether writes of a record go to the file layer's stream as textwrite and
// dWrite would pass them, with no line to flush: the record's own
// procedures in place (a client may have put its own there).
bool writesDirect(DevData d) {
  return d->modeWrite == textwrite && d->lowWrite == dWrite && (d->state & xDevData_flushLines) == 0;
}

void TextWrite(Table t, const void *from, uint32_t length) {
  DevData d = record(t);
  uint32_t count = 0;
  int32_t e;
  if (writesDirect(d)) {
    // textwrite's blocks, each written as KRT_fWrite writes it.
    d->aheadCount = 0;
    const char *text = static_cast<const char *>(from);
    for (e = 0; count < length && e == 0;) {
      const uint32_t n = length - count < BLOCK ? length - count : BLOCK;
      e = krt::write_text(d->file, text + count, n);
      count += n;
    }
  } else {
    e = d->modeWrite(d, const_cast<void *>(from), length, &count);
  }
  if (e != 0 || count < length) xDevData_HardError(t, &e);  // a short count without error: 0
}

void WriteLn(Table t) {
  DevData d = record(t);
  int32_t e;
  if (writesDirect(d)) {
    // One character, as textwrite and KRT_fWrite would write it.
    d->aheadCount = 0;
    e = krt::write_char(d->file, LF);
  } else {
    char lf = LF;
    uint32_t count = 0;
    e = d->modeWrite(d, &lf, 1, &count);
  }
  if (e != 0) xDevData_HardError(t, &e);
}

void GetName(Table t, char *s, uint32_t length) {
  if (length == 0) return;
  const uint32_t *name = static_cast<const uint32_t *>(record(t)->name);
  if (name == nullptr) s[0] = '\0';
  else KRT_COPY(reinterpret_cast<const char *>(name[0]), name[1], s, length);
}

// A character held by Look is dropped: the next read starts after it.
void Flush(Table t) {
  DevData d = record(t);
  int32_t e = d->lowFlush(d);
  d->aheadCount = 0;
  if (e == 0 && (d->flags & xDevData_write)) e = KRT_fFlush(d->file);
  if (e != 0) xDevData_HardError(t, &e);
}

// What is left in a table whose device data was closed.
void closedName(Table, char *s, uint32_t length) {
  if (length > 0) s[0] = '\0';
}
void closedFlush(Table) {}

void installWrite(Table t, uint8_t flags) {
  if (flags & xDevData_raw) t->doRawWrite = TextWrite;
  if (flags & xDevData_text) {
    t->doTextWrite = TextWrite;
    t->doLnWrite = WriteLn;
  }
}

void installRead(Table t, uint8_t flags) {
  if (flags & xDevData_raw) t->doRawRead = RawRead;
  if (flags & xDevData_text) {
    t->doLook = Look;
    t->doSkip = Skip;
    t->doSkipLook = SkipLook;
    t->doTextRead = TextRead;
  }
}

// ---- The ring of open records ----

void link(DevData d) {
  if (ring == nullptr) {
    d->next = d->prev = d;
    ring = d;
    return;
  }
  d->next = ring;
  d->prev = ring->prev;
  ring->prev->next = d;
  ring->prev = d;
}

void unlink(DevData d) {
  if (d->next == d) {
    ring = nullptr;
    return;
  }
  d->prev->next = d->next;
  d->next->prev = d->prev;
  if (ring == d) ring = d->next;
}

// Program end: records with a transfer buffer write it out. None is ever
// made here; the data of open channels sits in the streams, which the
// platform writes out when the process exits.
void finalise() {
  if (ring == nullptr) return;
  DevData d = ring;
  do {
    if (d->buf != nullptr) {
      d->lowFlush(d);
      d->aheadCount = 0;
    }
    d = d->next;
  } while (d != ring);
}

}  // namespace

extern "C" {

void xDevData_BEGIN(void) {
  if (initialised) return;
  initialised = true;
  IOChan_BEGIN();
  IOConsts_BEGIN();
  M2EXCEPTION_BEGIN();
  IOLink_BEGIN();
  ChanConsts_BEGIN();
  KRT_FINALLY(finalise);
  IOLink_AllocateDeviceId(&device);
  ring = nullptr;
}

void xDevData_Open(IOLink_DeviceTablePtr t, KRT_File file, void *name, uint8_t flags, uint8_t bufferMode,
                   uint8_t *res) {
  const uint8_t text_and_raw = xDevData_text | xDevData_raw;
  if ((flags & text_and_raw) == text_and_raw && !KRT_IsMixAllowed()) {
    *res = ChanConsts_noMixedOperations;
    return;
  }
  void *p;
  if (name == nullptr || (KRT_ALLOCATE(&p, sizeof(xDevData_DevDataRec)), p == nullptr)) {
    *res = ChanConsts_outOfChans;
    return;
  }
  DevData d = static_cast<DevData>(p);
  d->file = file;
  d->name = name;
  d->flags = flags;
  d->buf = nullptr;
  if (bufferMode == xDevData_bufDefault) bufferMode = xDevData_bufFull;
  if ((bufferMode == xDevData_bufFull || bufferMode == xDevData_bufLine) &&
      KRT_fGetFileType(file) != KRT_FileClassRegular)
    bufferMode = xDevData_bufNone;
  d->lowRead = dRead;
  d->lowWrite = dWrite;
  d->lowFlush = dFlush;
  d->modeRead = readThrough;
  d->modeWrite = (flags & xDevData_text) ? textwrite : rawwrite;
  d->unget = pushBack;
  d->bufPos = d->bufLen = 0;
  d->bufStart = KRT_INT64{0, 0};
  d->state = bufferMode == xDevData_bufLine ? xDevData_tracked | xDevData_flushLines : xDevData_tracked;
  d->aheadCount = 0;
  t->cd = d;
  t->flags = (t->flags & ~0xFFu) | flags;
  if (flags & xDevData_write) installWrite(t, flags);
  if (flags & xDevData_read) installRead(t, flags);
  t->doGetName = GetName;
  t->doFlush = Flush;
  link(d);
  *res = ChanConsts_opened;
}

// The table keeps no pointer to the released record: its transfers raise
// notAvailable, its name is empty, and closing it again does nothing.
void xDevData_Close(IOLink_DeviceTablePtr t) {
  DevData d = record(t);
  if (d == nullptr) return;
  int32_t e = d->lowFlush(d);
  if (e != 0) xDevData_HardError(t, &e);
  KRT_DYNDEALLOCATE(&d->name);
  unlink(d);
  t->cd = nullptr;
  xDevData_ForbidAll(t);
  t->doGetName = closedName;
  t->doFlush = closedFlush;
  void *p = d;
  KRT_DEALLOCATE(&p);
}

void xDevData_MakeName(void **name, const char *fileName, uint32_t length, uint8_t *res) {
  uint32_t size = KRT_LENGTH(fileName, length) + 1;
  KRT_DYNALLOCATE(name, 1, &size, 1);
  if (*name == nullptr) {
    *res = ChanConsts_outOfChans;
    return;
  }
  KRT_COPY(fileName, length, *static_cast<char **>(*name), size);
  *res = ChanConsts_opened;
}

void xDevData_UnMakeName(void **name) { KRT_DYNDEALLOCATE(name); }

void xDevData_GetDID(IOLink_DeviceId *did) { *did = device; }

xDevData_DevData xDevData_GetDevData(IOLink_DeviceTablePtr t) { return record(t); }

void xDevData_ForbidAll(IOLink_DeviceTablePtr t) {
  t->doLook = noLook;
  t->doSkip = noSkip;
  t->doSkipLook = noLook;
  t->doLnWrite = noSkip;
  t->doTextRead = noRead;
  t->doTextWrite = noWrite;
  t->doRawRead = noRead;
  t->doRawWrite = noWrite;
}

// A channel opened both ways works one way at a time.
void xDevData_SetMode(IOLink_DeviceTablePtr t, KRT_BOOLEAN input) {
  xDevData_ForbidAll(t);
  t->flags &= ~uint32_t(xDevData_read | xDevData_write);
  DevData d = record(t);
  if (d == nullptr) return;
  if (input && (d->flags & xDevData_read)) {
    installRead(t, d->flags);
    t->flags |= xDevData_read;
  } else if (!input && (d->flags & xDevData_write)) {
    installWrite(t, d->flags);
    t->flags |= xDevData_write;
  }
}

// A character held by Look counts as read.
void xDevData_CurrentPos(IOLink_DeviceTablePtr t, KRT_INT64 *position) {
  int32_t e = KRT_fTell(openRecord(t)->file, position);
  if (e != 0) xDevData_SoftError(t, &e);
}

void xDevData_Length(IOLink_DeviceTablePtr t, KRT_INT64 *length) {
  int32_t e = KRT_fSize(openRecord(t)->file, length);
  if (e != 0) xDevData_SoftError(t, &e);
}

// A position beyond 32 bits fails with error number 1.
void xDevData_SetPos(IOLink_DeviceTablePtr t, KRT_INT64 position) {
  DevData d = openRecord(t);
  d->aheadCount = 0;
  int32_t e = KRT_fSeek(d->file, &position, 0);
  if (e != 0) xDevData_SoftError(t, &e);
}

void xDevData_HardError(IOLink_DeviceTablePtr t, int32_t *error) {
  deviceError(t, *error, IOChan_hardDeviceError);
}

void xDevData_SoftError(IOLink_DeviceTablePtr t, int32_t *error) {
  deviceError(t, *error, IOChan_softDeviceError);
}

}  // extern "C"
