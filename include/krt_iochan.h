/* The ISO input/output modules the channel devices build on: IOConsts,
 * ChanConsts, IOChan, IOLink and RndFile (the support layer). A channel is
 * known by a number; IOLink keeps one device table per channel. */
#ifndef KRT_IOCHAN_H
#define KRT_IOCHAN_H

#include "krt_types.h"

KRT_INTERFACE_BEGIN

/* ---- IOConsts ---- */
typedef uint8_t IOConsts_ReadResults;
enum {
  IOConsts_notKnown = 0,
  IOConsts_allRight = 1,
  IOConsts_outOfRange = 2,
  IOConsts_wrongFormat = 3,
  IOConsts_endOfLine = 4,
  IOConsts_endOfInput = 5
};
void IOConsts_BEGIN(void);

/* ---- ChanConsts: each flag is named by its bit; a flag set is the OR of them ---- */
typedef uint32_t ChanConsts_FlagSet;
enum {
  ChanConsts_readFlag = 1,
  ChanConsts_writeFlag = 2,
  ChanConsts_oldFlag = 4,
  ChanConsts_textFlag = 8,
  ChanConsts_rawFlag = 16,
  ChanConsts_interactiveFlag = 32,
  ChanConsts_echoFlag = 64
};
typedef uint8_t ChanConsts_OpenResults;
enum {
  ChanConsts_opened = 0,
  ChanConsts_wrongNameFormat = 1,
  ChanConsts_wrongFlags = 2,
  ChanConsts_tooManyOpen = 3,
  ChanConsts_outOfChans = 4,
  ChanConsts_wrongPermissions = 5,
  ChanConsts_noRoomOnDevice = 6,
  ChanConsts_noSuchFile = 7,
  ChanConsts_fileExists = 8,
  ChanConsts_wrongFileType = 9,
  ChanConsts_noTextOperations = 10,
  ChanConsts_noRawOperations = 11,
  ChanConsts_noMixedOperations = 12,
  ChanConsts_alreadyOpen = 13,
  ChanConsts_otherProblem = 14
};
void ChanConsts_BEGIN(void);

/* ---- IOChan ---- */
typedef uint32_t IOChan_ChanId;
typedef int32_t IOChan_DeviceErrNum;
enum {
  IOChan_wrongDevice = 0,
  IOChan_notAvailable = 1,
  IOChan_skipAtEnd = 2,
  IOChan_softDeviceError = 3,
  IOChan_hardDeviceError = 4,
  IOChan_textParseError = 5,
  IOChan_notAChannel = 6
};

void IOChan_BEGIN(void);
IOChan_ChanId IOChan_InvalidChan(void);
void IOChan_Look(IOChan_ChanId cid, char *ch, IOConsts_ReadResults *res);
void IOChan_Skip(IOChan_ChanId cid);
void IOChan_SkipLook(IOChan_ChanId cid, char *ch, IOConsts_ReadResults *res);
void IOChan_WriteLn(IOChan_ChanId cid);
void IOChan_TextRead(IOChan_ChanId cid, void *to, uint32_t maxChars, uint32_t *charsRead);
void IOChan_TextWrite(IOChan_ChanId cid, const void *from, uint32_t charsToWrite);
void IOChan_RawRead(IOChan_ChanId cid, void *to, uint32_t maxLocs, uint32_t *locsRead);
void IOChan_RawWrite(IOChan_ChanId cid, const void *from, uint32_t locsToWrite);
void IOChan_GetName(IOChan_ChanId cid, char *s, uint32_t length);
void IOChan_Reset(IOChan_ChanId cid);
void IOChan_Flush(IOChan_ChanId cid);
void IOChan_SetReadResult(IOChan_ChanId cid, IOConsts_ReadResults res);
IOConsts_ReadResults IOChan_ReadResult(IOChan_ChanId cid);
ChanConsts_FlagSet IOChan_CurrentFlags(IOChan_ChanId cid);
KRT_BOOLEAN IOChan_IsChanException(void);
uint32_t IOChan_ChanException(void);
IOChan_DeviceErrNum IOChan_DeviceError(IOChan_ChanId cid);
/* The source of every channel exception, IOLink's device exceptions too. */
extern KRT_XSource *IOChan_source;

/* ---- IOLink ---- */
typedef uint32_t IOLink_DeviceId;
typedef struct IOLink_DeviceTable *IOLink_DeviceTablePtr;

typedef void (*IOLink_LookProc)(IOLink_DeviceTablePtr, char *, IOConsts_ReadResults *);
typedef void (*IOLink_SkipProc)(IOLink_DeviceTablePtr);
typedef void (*IOLink_SkipLookProc)(IOLink_DeviceTablePtr, char *, IOConsts_ReadResults *);
typedef void (*IOLink_WriteLnProc)(IOLink_DeviceTablePtr);
typedef void (*IOLink_TextReadProc)(IOLink_DeviceTablePtr, void *, uint32_t, uint32_t *);
typedef void (*IOLink_TextWriteProc)(IOLink_DeviceTablePtr, const void *, uint32_t);
typedef void (*IOLink_RawReadProc)(IOLink_DeviceTablePtr, void *, uint32_t, uint32_t *);
typedef void (*IOLink_RawWriteProc)(IOLink_DeviceTablePtr, const void *, uint32_t);
typedef void (*IOLink_GetNameProc)(IOLink_DeviceTablePtr, char *, uint32_t);
typedef void (*IOLink_ResetProc)(IOLink_DeviceTablePtr);
typedef void (*IOLink_FlushProc)(IOLink_DeviceTablePtr);
typedef void (*IOLink_FreeProc)(IOLink_DeviceTablePtr);

typedef struct IOLink_DeviceTable {
  void *cd; /* the device's own data */
  IOLink_DeviceId did;         /* the device the channel belongs to */
  IOChan_ChanId cid;           /* the channel */
  IOConsts_ReadResults result; /* the result of the last read (IOChan_ReadResult) */
  IOChan_DeviceErrNum errNum;  /* the last device error (IOChan_DeviceError) */
  ChanConsts_FlagSet flags;    /* the channel's flags (IOChan_CurrentFlags) */
  /* The device's procedures, called by the IOChan procedure of the same name. */
  IOLink_LookProc doLook;           /* IOChan_Look */
  IOLink_SkipProc doSkip;           /* IOChan_Skip */
  IOLink_SkipLookProc doSkipLook;   /* IOChan_SkipLook */
  IOLink_WriteLnProc doLnWrite;     /* IOChan_WriteLn */
  IOLink_TextReadProc doTextRead;   /* IOChan_TextRead */
  IOLink_TextWriteProc doTextWrite; /* IOChan_TextWrite */
  IOLink_RawReadProc doRawRead;     /* IOChan_RawRead */
  IOLink_RawWriteProc doRawWrite;   /* IOChan_RawWrite */
  IOLink_GetNameProc doGetName;     /* IOChan_GetName */
  IOLink_ResetProc doReset;         /* IOChan_Reset */
  IOLink_FlushProc doFlush;         /* IOChan_Flush */
  IOLink_FreeProc doFree;           /* IOLink_UnMakeChan, before the channel goes */
} IOLink_DeviceTable;

void IOLink_BEGIN(void);
void IOLink_AllocateDeviceId(IOLink_DeviceId *did);
/* A new channel of the device with a table of defaults: every transfer
 * raises notAvailable, the name is empty, reset, flush and free do nothing.
 * The invalid channel when no more channels can be made. */
void IOLink_MakeChan(IOLink_DeviceId did, IOChan_ChanId *cid);
/* Calls the table's free procedure, releases the channel; cid := invalid. */
void IOLink_UnMakeChan(IOLink_DeviceId did, IOChan_ChanId *cid);
/* The channel's table; raises exception x with message s when cid is not a
 * channel of the device did. */
IOLink_DeviceTablePtr IOLink_DeviceTablePtrValue(IOChan_ChanId cid, IOLink_DeviceId did, uint32_t x,
                                                 const char *s, uint32_t length);
KRT_BOOLEAN IOLink_IsDevice(IOChan_ChanId cid, IOLink_DeviceId did);
/* Raises the channel exception x with message s; never returns. */
KRT_NORETURN void IOLink_RAISEdevException(IOChan_ChanId cid, IOLink_DeviceId did, uint32_t x,
                                           const char *s, uint32_t length);
KRT_BOOLEAN IOLink_IsIOException(void);
uint32_t IOLink_IOException(void);
/* The table of a channel (the invalid channel's for InvalidChan), NULL when
 * cid is no channel: what IOChan dispatches through. */
IOLink_DeviceTablePtr IOLink_TableOf(IOChan_ChanId cid);

/* ---- RndFile: positions of file channels ---- */
typedef KRT_INT64 RndFile_FilePos;
void RndFile_BEGIN(void);
RndFile_FilePos RndFile_StartPos(IOChan_ChanId cid);
RndFile_FilePos RndFile_CurrentPos(IOChan_ChanId cid);
RndFile_FilePos RndFile_EndPos(IOChan_ChanId cid);
void RndFile_SetPos(IOChan_ChanId cid, RndFile_FilePos pos);

#if defined(__i386__)
KRT_STATIC_ASSERT(offsetof(IOLink_DeviceTable, did) == 4, devtable_did);
KRT_STATIC_ASSERT(offsetof(IOLink_DeviceTable, cid) == 8, devtable_cid);
KRT_STATIC_ASSERT(offsetof(IOLink_DeviceTable, result) == 12, devtable_result);
KRT_STATIC_ASSERT(offsetof(IOLink_DeviceTable, errNum) == 16, devtable_errnum);
KRT_STATIC_ASSERT(offsetof(IOLink_DeviceTable, flags) == 20, devtable_flags);
KRT_STATIC_ASSERT(offsetof(IOLink_DeviceTable, doLook) == 24, devtable_look);
KRT_STATIC_ASSERT(offsetof(IOLink_DeviceTable, doFree) == 68, devtable_free);
KRT_STATIC_ASSERT(sizeof(IOLink_DeviceTable) == 72, devtable_size);
KRT_STATIC_ASSERT(sizeof(RndFile_FilePos) == 8, filepos_size);
#endif

KRT_INTERFACE_END

#endif
