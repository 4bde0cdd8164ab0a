/* Channel devices: device data that makes an open file a channel of the ISO
 * input/output library (xDevData), channel truncation (XIOChan) and file
 * positions (xFilePos). Failures raise device exceptions through IOLink:
 * hard (4) from transfers and flushing, soft (3) from positioning, with the
 * error number as eight upper-case hexadecimal digits and H (0000000DH). */
#ifndef KRT_CHANNELS_H
#define KRT_CHANNELS_H

#include "krt_iochan.h"
#include "krt_os.h"

KRT_INTERFACE_BEGIN

/* ---- xDevData ---- */
typedef struct xDevData_DevDataRec *xDevData_DevData;

/* Transfers answer 0 or an error number and report the count moved. */
typedef int32_t (*xDevData_TransferProc)(xDevData_DevData d, void *buffer, uint32_t length,
                                         uint32_t *count);
typedef void (*xDevData_UngetProc)(xDevData_DevData d, char ch);
typedef int32_t (*xDevData_FlushProc)(xDevData_DevData d);

/* Channel flags as the device sees them (the low byte of a flag set). */
enum { xDevData_read = 1, xDevData_write = 2, xDevData_text = 8, xDevData_raw = 16 };
/* Buffer state bits. */
enum { xDevData_dirty = 1, xDevData_tracked = 2, xDevData_flushLines = 4 };
#define xDevData_AHEAD_SIZE 8
/* Buffering modes of xDevData_Open. The default is full buffering; full
 * and line buffering of a file that is not a regular one become none. Line
 * buffering flushes the record before a read and after a written line end
 * (xDevData_flushLines); the others only record the mode. */
enum { xDevData_bufDefault = 0, xDevData_bufFull = 1, xDevData_bufLine = 2, xDevData_bufNone = 3 };

typedef struct xDevData_DevDataRec {
  KRT_File file; /* first: other modules read it directly */
  xDevData_DevData next, prev; /* the ring of open records */
  void *name;    /* dynamic array of characters, ending with NUL, or NIL */
  uint8_t flags; /* the channel's flags: xDevData_read, _write, _text, _raw */
  uint32_t state; /* buffer state bits: xDevData_dirty, _tracked, _flushLines */
  xDevData_TransferProc lowRead, lowWrite;   /* transfers of the file layer */
  xDevData_TransferProc modeRead, modeWrite; /* the channel mode's transfers, over the low ones */
  xDevData_UngetProc unget;     /* pushes one character back into ahead */
  xDevData_FlushProc lowFlush;  /* writes out what the record holds (nothing: no buffer) */
  uint8_t *buf;  /* never made: the file layer's streams buffer */
  uint32_t bufPos, bufLen; /* position and length in buf: 0, as buf is never made */
  KRT_INT64 bufStart;      /* the file position of buf[0]: 0, as buf is never made */
  char ahead[xDevData_AHEAD_SIZE]; /* characters pushed back, top last */
  uint32_t aheadCount; /* characters held in ahead: 0 or 1 */
} xDevData_DevDataRec;

void xDevData_BEGIN(void);
/* Attaches device data for file to the table and fills its slots; on
 * success the record takes over name. res: 0, 4 (no name, no memory), 12. */
void xDevData_Open(IOLink_DeviceTablePtr table, KRT_File file, void *name, uint8_t flags,
                   uint8_t bufferMode, uint8_t *res);
/* Releases the device data; the file stays open. The table is left without
 * device data: its transfers raise notAvailable. */
void xDevData_Close(IOLink_DeviceTablePtr table);
void xDevData_MakeName(void **name, const char *fileName, uint32_t length, uint8_t *res);
void xDevData_UnMakeName(void **name);
void xDevData_GetDID(IOLink_DeviceId *did);
xDevData_DevData xDevData_GetDevData(IOLink_DeviceTablePtr table);
void xDevData_ForbidAll(IOLink_DeviceTablePtr table);
void xDevData_SetMode(IOLink_DeviceTablePtr table, KRT_BOOLEAN input);
void xDevData_CurrentPos(IOLink_DeviceTablePtr table, KRT_INT64 *position);
void xDevData_Length(IOLink_DeviceTablePtr table, KRT_INT64 *length);
void xDevData_SetPos(IOLink_DeviceTablePtr table, KRT_INT64 position);
KRT_NORETURN void xDevData_HardError(IOLink_DeviceTablePtr table, int32_t *error);
KRT_NORETURN void xDevData_SoftError(IOLink_DeviceTablePtr table, int32_t *error);

/* ---- XIOChan ---- */
void XIOChan_BEGIN(void);
/* The file's length becomes the channel's current position. */
void XIOChan_Truncate(IOChan_ChanId cid);

/* ---- xFilePos ---- */
void xFilePos_BEGIN(void);
RndFile_FilePos xFilePos_CardToPos(uint32_t value);
RndFile_FilePos xFilePos_IntToPos(int32_t value);
/* TRUE when the position fits; the low word is stored either way. */
KRT_BOOLEAN xFilePos_PosToInt(int32_t *value, RndFile_FilePos position);
KRT_BOOLEAN xFilePos_PosToCard(uint32_t *value, RndFile_FilePos position);

#if defined(__i386__)
KRT_STATIC_ASSERT(offsetof(xDevData_DevDataRec, file) == 0, devdata_file_first);
KRT_STATIC_ASSERT(offsetof(xDevData_DevDataRec, name) == 12, devdata_name);
KRT_STATIC_ASSERT(offsetof(xDevData_DevDataRec, flags) == 16, devdata_flags);
KRT_STATIC_ASSERT(offsetof(xDevData_DevDataRec, state) == 20, devdata_state);
KRT_STATIC_ASSERT(offsetof(xDevData_DevDataRec, lowRead) == 24, devdata_lowread);
KRT_STATIC_ASSERT(offsetof(xDevData_DevDataRec, lowFlush) == 44, devdata_lowflush);
KRT_STATIC_ASSERT(offsetof(xDevData_DevDataRec, buf) == 48, devdata_buf);
KRT_STATIC_ASSERT(offsetof(xDevData_DevDataRec, bufStart) == 60, devdata_bufstart);
KRT_STATIC_ASSERT(offsetof(xDevData_DevDataRec, ahead) == 68, devdata_ahead);
KRT_STATIC_ASSERT(offsetof(xDevData_DevDataRec, aheadCount) == 76, devdata_aheadcount);
KRT_STATIC_ASSERT(sizeof(xDevData_DevDataRec) == 80, devdata_size);
#endif

KRT_INTERFACE_END

#endif
