/* The TWAIN records and values the plain C test applications use, declared
 * as a C application of their own would declare them. */
#ifndef KORVEL_PLAIN_TWAIN_RECORDS_H
#define KORVEL_PLAIN_TWAIN_RECORDS_H

#include <stdint.h>

/* Declares in plain C the records an application passes through a DSMENTRYPROC, and the numbers
   that say what each call means. A call names two identities, a data group, a data type and a
   message, and its last argument points to the record belonging to that data type. The records are
   packed to two bytes, so their layout differs from the compiler's usual one and must match what
   the other side of the call uses. */
typedef uint16_t TW_UINT16;
typedef uint32_t TW_UINT32;
typedef int16_t TW_INT16;
typedef int32_t TW_INT32;
/* Handles and plain pointers are both void*, so the compiler does not notice when one is passed
   for the other. DSM_MemLock turns a handle into a pointer. */
typedef void* TW_HANDLE;
typedef void* TW_MEMREF;
/* Room for 33 characters and the terminator. Being an array, it is filled by copying, not by
   assignment. */
typedef char TW_STR32[34];
typedef char TW_STR255[256];

#pragma pack(push, 2)
typedef struct {
  TW_UINT16 MajorNum, MinorNum, Language, Country;
  TW_STR32 Info;
} TW_VERSION;
/* Field order and packing fix the layout: Version takes 42 bytes after the 4 of Id,
   SupportedGroups starts at offset 50, and the whole is 156 bytes. */
typedef struct {
  TW_UINT32 Id;
  TW_VERSION Version;
  TW_UINT16 ProtocolMajor, ProtocolMinor;
  TW_UINT32 SupportedGroups;
  TW_STR32 Manufacturer, ProductFamily, ProductName;
} TW_IDENTITY;
typedef TW_UINT16 (*DSMENTRYPROC)(TW_IDENTITY*, TW_IDENTITY*, TW_UINT32, TW_UINT16, TW_UINT16,
                                  TW_MEMREF);
typedef struct {
  TW_UINT32 Size;
  DSMENTRYPROC DSM_Entry;
  TW_HANDLE (*DSM_MemAllocate)(TW_UINT32);
  void (*DSM_MemFree)(TW_HANDLE);
  TW_MEMREF (*DSM_MemLock)(TW_HANDLE);
  void (*DSM_MemUnlock)(TW_HANDLE);
} TW_ENTRYPOINT;
typedef struct {
  TW_MEMREF CallBackProc;
  uintptr_t RefCon;
  TW_INT16 Message;
} TW_CALLBACK2;
typedef struct {
  TW_UINT16 Cap, ConType;
  TW_HANDLE hContainer;
} TW_CAPABILITY;
/* Item starts at offset 2, right after ItemType; with natural alignment it would start at 4. */
typedef struct {
  TW_UINT16 ItemType;
  TW_UINT32 Item;
} TW_ONEVALUE;
typedef struct {
  TW_UINT16 ShowUI, ModalUI;
  TW_HANDLE hParent;
} TW_USERINTERFACE;
typedef struct {
  TW_MEMREF pEvent;
  TW_UINT16 TWMessage;
} TW_EVENT;
typedef struct {
  TW_UINT16 Count;
  TW_UINT32 EOJ;
} TW_PENDINGXFERS;
/* The value is Whole + Frac / 65536: 1.5 is Whole 1 and Frac 32768, and -0.5 is Whole -1 and Frac
   32768. */
typedef struct {
  TW_INT16 Whole;
  TW_UINT16 Frac;
} TW_FIX32;
typedef struct {
  TW_FIX32 XResolution, YResolution;
  TW_INT32 ImageWidth, ImageLength;
  TW_INT16 SamplesPerPixel, BitsPerSample[8], BitsPerPixel;
  TW_UINT16 Planar;
  TW_INT16 PixelType;
  TW_UINT16 Compression;
} TW_IMAGEINFO;
typedef struct {
  TW_FIX32 Left, Top, Right, Bottom;
  TW_UINT32 DocumentNumber, PageNumber, FrameNumber;
} TW_IMAGELAYOUT;
typedef struct {
  TW_UINT32 MinBufSize, MaxBufSize, Preferred;
} TW_SETUPMEMXFER;
typedef struct {
  TW_UINT32 Flags, Length;
  TW_MEMREF TheMem;
} TW_MEMORY;
typedef struct {
  TW_UINT16 Compression;
  TW_UINT32 BytesPerRow, Columns, Rows, XOffset, YOffset, BytesWritten;
  TW_MEMORY Memory;
} TW_IMAGEMEMXFER;
typedef struct {
  TW_STR255 FileName;
  TW_UINT16 Format;
  TW_INT16 VRefNum;
} TW_SETUPFILEXFER;
#pragma pack(pop)

/* A number has meaning only within its prefix: DG_CONTROL, DAT_CAPABILITY, MSG_GET and TWSX_FILE
   are all 1. The DG_, DF_ and TWMF_ values are single bits to be combined, as in TWMF_APPOWNS |
   TWMF_POINTER, which is 9. */
enum {
  DG_CONTROL = 1,
  DG_IMAGE = 2,
  DAT_CAPABILITY = 1,
  DAT_EVENT = 2,
  DAT_IDENTITY = 3,
  DAT_PARENT = 4,
  DAT_PENDINGXFERS = 5,
  DAT_SETUPMEMXFER = 6,
  DAT_SETUPFILEXFER = 7,
  DAT_USERINTERFACE = 9,
  DAT_CALLBACK2 = 0x12,
  DAT_ENTRYPOINT = 0x403,
  DAT_IMAGEINFO = 0x101,
  DAT_IMAGELAYOUT = 0x102,
  DAT_IMAGEMEMXFER = 0x103,
  DAT_IMAGENATIVEXFER = 0x104,
  DAT_IMAGEFILEXFER = 0x105,
  MSG_GET = 1,
  MSG_GETFIRST = 4,
  MSG_GETNEXT = 5,
  MSG_SET = 6,
  MSG_RESET = 7,
  MSG_XFERREADY = 0x101,
  MSG_OPENDSM = 0x301,
  MSG_CLOSEDSM = 0x302,
  MSG_OPENDS = 0x401,
  MSG_CLOSEDS = 0x402,
  MSG_DISABLEDS = 0x501,
  MSG_ENABLEDS = 0x502,
  MSG_PROCESSEVENT = 0x601,
  MSG_ENDXFER = 0x701,
  MSG_REGISTER_CALLBACK = 0x902,
  TWRC_SUCCESS = 0,
  TWRC_DSEVENT = 4,
  TWRC_XFERDONE = 6,
  TWON_ONEVALUE = 5,
  TWTY_UINT16 = 4,
  ICAP_PIXELTYPE = 0x101,
  ICAP_XFERMECH = 0x103,
  ICAP_BITDEPTH = 0x112b,
  TWSX_NATIVE = 0,
  TWSX_FILE = 1,
  TWSX_MEMORY = 2,
  TWFF_BMP = 2,
  TWMF_APPOWNS = 1,
  TWMF_POINTER = 8,
  TWMF_HANDLE = 0x10,
  DF_APP2 = 0x20000000
};

#endif
