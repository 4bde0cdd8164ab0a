/* Entry points of the operating-system interface: files, directories and
 * the file system, time and process services, date arithmetic, environment,
 * program execution and the terminal. None of them raises: each returns a
 * result code, a BOOLEAN or an empty result.
 *
 * The layer is built to see every file through the system library's 64-bit
 * file offsets and times: a file larger than 2 GiB, or one last changed
 * after 2038-01-19 or before 1901-12-13, opens and is examined like any
 * other. None of those types appears here; the interfaces keep
 * their 32-bit arguments and records, so callers may be built either way.
 * Where a 32-bit result cannot hold a value, the entry says what it gets. */
#ifndef KRT_OS_H
#define KRT_OS_H

#include "krt_types.h"

KRT_INTERFACE_BEGIN

/* A file handle is the system library's stream pointer, opaque to clients. */
typedef void *KRT_File;

/* ---- xosFiles ----
 * Every operation but opening returns 0 or the platform's error number.
 * Positions and sizes are reported at their true 64-bit value. Seeking takes
 * a target that fits 32 bits, so from the start (origin 0) it reaches only
 * positions 0 to 2^31-1; from the current position (1) or the end (2) the
 * position reached is reported as it is, beyond 2^31-1 too. */
extern uint32_t KRT_fAccessRead;  /* 1 */
extern uint32_t KRT_fAccessWrite; /* 2 */
extern uint32_t KRT_fModeNew;     /* 4: create, or empty an existing file */
extern uint32_t KRT_fModeText;    /* 8 */
extern uint32_t KRT_fModeRaw;     /* 16 */

/* Open results, numbered as the ISO library's ChanConsts numbers them. */
enum {
  KRT_fOpened = 0,
  KRT_fTooManyOpen = 3,
  KRT_fNoPermission = 5,
  KRT_fNoRoom = 6,
  KRT_fNoSuchFile = 7,
  KRT_fWrongFileType = 9,
  KRT_fNoMixedOps = 12,
  KRT_fOtherProblem = 14
};

KRT_BOOLEAN KRT_IsMixAllowed(void);
int32_t KRT_fOpen(KRT_File *file, const char *name, uint32_t flags);
int32_t KRT_fClose(KRT_File *file);
int32_t KRT_fRead(KRT_File file, void *buffer, uint32_t length, uint32_t *count);
int32_t KRT_fWrite(KRT_File file, const void *buffer, uint32_t length, uint32_t *count);
/* 1 when the target does not fit 32 bits; the stream is then left alone. */
int32_t KRT_fSeek(KRT_File file, KRT_INT64 *position, int32_t origin);
int32_t KRT_fTell(KRT_File file, KRT_INT64 *position);
int32_t KRT_fSize(KRT_File file, KRT_INT64 *size);
int32_t KRT_fFlush(KRT_File file);
/* The length becomes the current position (after a flush). A position
 * beyond 2^31-1, which KRT_ChSize cannot take, gives EOVERFLOW (75) and
 * leaves the length as it is. */
int32_t KRT_fChSize(KRT_File file);
int32_t KRT_fGetStd(KRT_File *file, int32_t which);
int32_t KRT_fSetStd(KRT_File file, int32_t which);
int32_t KRT_fGetFileType(KRT_File file);
void KRT_fGetXAttrs(KRT_File file, uint32_t *attributes);
void KRT_fSetXAttrs(KRT_File file, uint32_t attributes);

/* ---- xosFileIO: TRUE for success; files of any size open, positions are
 * 32-bit ---- */
KRT_BOOLEAN KRT_FileOpenRead(KRT_File *file, const char *name);
KRT_BOOLEAN KRT_FileOpenWrite(KRT_File *file, const char *name);
KRT_BOOLEAN KRT_FileOpenRW(KRT_File *file, const char *name);
KRT_BOOLEAN KRT_FileClose(KRT_File file);
KRT_BOOLEAN KRT_FileSeek(KRT_File file, const int32_t *position, int32_t origin);
KRT_BOOLEAN KRT_FileRead(KRT_File file, void *buffer, const int32_t *length);
KRT_BOOLEAN KRT_FileWrite(KRT_File file, const void *buffer, const int32_t *length);

/* ---- xosDirs ---- */
#define KRT_DIR_MAGIC 0xCAFECAFEu
#define KRT_DIR_NAME_SIZE 1016

/* size: the entry's length in bytes; an entry larger than 2147483647 bytes
 * gets 2147483647. stamp1 and stamp2: its last modification time unpacked
 * at full width as KRT_UnpackTime unpacks (the years 1900 to 1969 come out
 * 100 years later); a time outside the years 1900 to 3799 gives its true
 * year, or 1970-01-01 00:00:00 when that is before the year 1. An entry that
 * cannot be examined gets size 0 and all-zero stamps. */
typedef struct KRT_DirSearch {
  uint32_t dir;                 /* the system's directory stream, while open */
  uint32_t magic;               /* KRT_DIR_MAGIC while the search is open */
  char name[KRT_DIR_NAME_SIZE]; /* the current entry's name, NUL-terminated, cut to 1012 */
  uint32_t nameLen;             /* the length of the entry's whole name */
  int32_t size;                 /* the entry's size in bytes (see above) */
  KRT_DateTime stamp1;          /* its last modification time (see above) */
  KRT_DateTime stamp2;          /* the same again */
  KRT_BOOLEAN isDir;            /* the entry is a directory */
  KRT_BOOLEAN done;             /* the last operation succeeded: an entry is there */
} KRT_DirSearch;

void KRT_DirOpen(KRT_DirSearch *search, const char *path);
void KRT_DirNext(KRT_DirSearch *search);
void KRT_DirClose(KRT_DirSearch *search);
/* done: whether the search is open. A length of 0 writes nothing (name may
 * then be NULL). */
void KRT_DirGetName(KRT_DirSearch *search, char *name, uint32_t length);
uint32_t KRT_GetCDNameLength(void);
void KRT_GetCDName(char *name, uint32_t length);
KRT_BOOLEAN KRT_SetCD(const char *path);
KRT_BOOLEAN KRT_CreateDirectory(const char *path);
KRT_BOOLEAN KRT_RemoveDirectory(const char *path);

/* ---- xosFS ---- */
KRT_BOOLEAN KRT_Exists(const char *path);
/* exists is TRUE whenever the file can be examined. A time the 32-bit
 * calendar time cannot hold is saturated: after 2038-01-19 03:14:07 UTC it
 * gives 2147483647, before 1901-12-13 20:45:52 UTC -2147483648. */
void KRT_ModifyTime(const char *path, int32_t *time, KRT_BOOLEAN *exists);
int32_t KRT_Remove(const char *path);
int32_t KRT_Rename(const char *from, const char *to);
void KRT_FullName(char *out, uint32_t length, const char *name);
/* Drives and labels do not exist here: each returns 38 (ENOSYS). */
int32_t KRT_GetDrive(uint32_t *drive);
int32_t KRT_SetDrive(uint32_t drive);
int32_t KRT_GetDriveCDNameLength(uint32_t drive, uint32_t *length);
int32_t KRT_GetDriveCDName(uint32_t drive, char *name, uint32_t length);
int32_t KRT_GetLabel(uint32_t drive, char *label, uint32_t length);
void KRT_SetFileTime(const char *path, int32_t time);

/* ---- xosTime ---- */
KRT_BOOLEAN KRT_CanGetTime(void);
KRT_BOOLEAN KRT_CanSetTime(void);
/* The clock is read at full width: the record is right past 2038 too. */
void KRT_GetTime(KRT_DateTime *now);
void KRT_SetTime(const KRT_DateTime *time);
/* The years 1970 to 2038 come out as they are, earlier ones 100 years
 * later. */
void KRT_UnpackTime(int32_t time, KRT_DateTime *unpacked);
uint32_t KRT_FracsPerSec(void);

/* ---- krtLib ---- */
/* After 2038-01-19 03:14:07 UTC the calendar time stays at 2147483647. */
int32_t KRT_Time(void);
int32_t KRT_Clock(void);
KRT_File KRT_FDup(KRT_File file, const char *mode);
int32_t KRT_FDup2(KRT_File file, KRT_File *target);
int32_t KRT_ChSize(KRT_File file, int32_t length);
/* Runs path with argv (NULL-terminated, argv[0] the program name): in place
 * of this program when overlay is non-zero, else as a child that is waited
 * for (KRT_spawnv with mode 0). */
int32_t KRT_exec(const char *path, char *const *argv, int32_t overlay);
/* Starts path as a child and waits for it: its exit status, 128 + the
 * signal number when a signal ended it, or -1 with errno set when it could
 * not be started. When the program ignores SIGCHLD the system reaps the
 * child and its status is lost: a child that started then gives
 * KRT_EXEC_STATUS_UNKNOWN, which no exit status or signal gives. Mode 0 is
 * the only mode. */
#define KRT_EXEC_STATUS_UNKNOWN 256
int32_t KRT_spawnv(int32_t mode, const char *path, char *const *argv);
/* The class of an open file (KRT_GetFileType, KRT_fGetFileType); a file
 * that cannot be examined is of the last class. */
enum {
  KRT_FileClassRegular = 0,
  KRT_FileClassCharDevice = 1,
  KRT_FileClassPipe = 2,
  KRT_FileClassOther = 3
};
int32_t KRT_GetFileType(KRT_File file);
void KRT_SetFileModes(KRT_File file, uint32_t modes);

/* ---- xosTimeOps: the proleptic Gregorian calendar ---- */
uint32_t KRT_TimeDayNum(uint32_t year, uint32_t month, uint32_t day);
int32_t KRT_TimeCompare(KRT_DateTime a, KRT_DateTime b);
uint32_t KRT_TimeDayInt(KRT_DateTime a, KRT_DateTime b);
uint32_t KRT_TimeSecInt(KRT_DateTime a, KRT_DateTime b);
void KRT_TimeDayAdd(KRT_DateTime t, uint32_t days, KRT_DateTime *result);
void KRT_TimeSecAdd(KRT_DateTime t, uint32_t seconds, KRT_DateTime *result);

/* ---- xosEnv ---- */
uint32_t KRT_EnvStringLength(const char *name);
void KRT_EnvString(const char *name, char *value, uint32_t length);
const char *KRT_GetProgramName(void);

/* ---- xosExec ----
 * KRT_Execute splits args in place into at most KRT_EXEC_MAX_WORDS words;
 * a text of more words runs nothing and returns E2BIG. */
#define KRT_EXEC_MAX_WORDS 254
int32_t KRT_Execute(const char *path, char *args, int32_t overlay, int32_t *status);
int32_t KRT_Command(const char *command, int32_t *status);

/* ---- ProgExec: open arrays travel as address and element count; an array
 * of 0 elements is the empty text, and its address may be NULL ---- */
KRT_BOOLEAN ProgExec_Execute(const char *program, uint32_t program_length, const char *args,
                             uint32_t args_length, int32_t *exit_code);
KRT_BOOLEAN ProgExec_Command(const char *command, uint32_t command_length, int32_t *status);
void ProgExec_BEGIN(void);

/* ---- xosTTY: the controlling terminal, "/dev/tty" ---- */
int32_t KRT_InitTTY(void);
int32_t KRT_ttyReadNE(char *buffer, uint32_t size, uint32_t *count);
int32_t KRT_ttyReadLE(char *buffer, uint32_t size, uint32_t *count);
int32_t KRT_ttyWrite(const void *data, uint32_t length);

/* ---- Layout checks (32-bit x86) ---- */
#if defined(__i386__)
KRT_STATIC_ASSERT(sizeof(KRT_File) == 4, file_handle_is_one_word);
KRT_STATIC_ASSERT(sizeof(KRT_DateTime) == 36, datetime_size);
KRT_STATIC_ASSERT(offsetof(KRT_DirSearch, magic) == 4, dirsearch_magic);
KRT_STATIC_ASSERT(offsetof(KRT_DirSearch, name) == 8, dirsearch_name);
KRT_STATIC_ASSERT(offsetof(KRT_DirSearch, nameLen) == 1024, dirsearch_namelen);
KRT_STATIC_ASSERT(offsetof(KRT_DirSearch, size) == 1028, dirsearch_size_field);
KRT_STATIC_ASSERT(offsetof(KRT_DirSearch, stamp1) == 1032, dirsearch_stamp1);
KRT_STATIC_ASSERT(offsetof(KRT_DirSearch, stamp2) == 1068, dirsearch_stamp2);
KRT_STATIC_ASSERT(offsetof(KRT_DirSearch, isDir) == 1104, dirsearch_isdir);
KRT_STATIC_ASSERT(offsetof(KRT_DirSearch, done) == 1105, dirsearch_done);
KRT_STATIC_ASSERT(sizeof(KRT_DirSearch) == 1108, dirsearch_size);
#endif

KRT_INTERFACE_END

#endif
