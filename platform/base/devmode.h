// The public device mode record (220 bytes, naturally aligned) and its field bits.
#pragma once

#include "platform/base/types.h"

// Counts WCHARs, not bytes: the name takes 32 * 2 = 64 bytes, which is why dmSpecVersion sits at
// offset 64.
#define CCHDEVICENAME 32
#define CCHFORMNAME 32
#define DM_SPECVERSION 0x0401

// Bits for dmFields, each a separate power of two so that they combine with OR. A bit marks its
// member as holding a value, so a member whose bit is clear should not be relied on.
#define DM_ORIENTATION 0x00000001u
#define DM_PAPERSIZE 0x00000002u
#define DM_PAPERLENGTH 0x00000004u
#define DM_PAPERWIDTH 0x00000008u
#define DM_SCALE 0x00000010u
#define DM_POSITION 0x00000020u
// Shares storage with the member behind DM_DISPLAYFLAGS, so this bit and that one tell which
// meaning the DWORD at offset 180 has.
#define DM_NUP 0x00000040u
#define DM_DISPLAYORIENTATION 0x00000080u
#define DM_COPIES 0x00000100u
#define DM_DEFAULTSOURCE 0x00000200u
#define DM_PRINTQUALITY 0x00000400u
#define DM_COLOR 0x00000800u
#define DM_DUPLEX 0x00001000u
#define DM_YRESOLUTION 0x00002000u
#define DM_TTOPTION 0x00004000u
#define DM_COLLATE 0x00008000u
#define DM_FORMNAME 0x00010000u
#define DM_LOGPIXELS 0x00020000u
#define DM_BITSPERPEL 0x00040000u
#define DM_PELSWIDTH 0x00080000u
#define DM_PELSHEIGHT 0x00100000u
#define DM_DISPLAYFLAGS 0x00200000u
#define DM_DISPLAYFREQUENCY 0x00400000u
#define DM_ICMMETHOD 0x00800000u
#define DM_ICMINTENT 0x01000000u
#define DM_MEDIATYPE 0x02000000u
#define DM_DITHERTYPE 0x04000000u
#define DM_PANNINGWIDTH 0x08000000u
#define DM_PANNINGHEIGHT 0x10000000u

#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR 2
#define DMDUP_SIMPLEX 1
#define DMDUP_VERTICAL 2
#define DMDUP_HORIZONTAL 3
#define DMCOLLATE_FALSE 0
#define DMCOLLATE_TRUE 1
#define DMTT_BITMAP 1
#define DMTT_DOWNLOAD 2
#define DMTT_SUBDEV 3
#define DMTT_DOWNLOAD_OUTLINE 4

// The member order and widths are a binary contract: records are exchanged as raw bytes, so
// inserting, reordering or resizing a member shifts all that follow it. The number beside a member
// is its byte offset.
typedef struct _devicemodeW {
  WCHAR dmDeviceName[CCHDEVICENAME];  // 0
  WORD dmSpecVersion;                 // 64
  WORD dmDriverVersion;               // 66
  // Size in bytes of the public part alone. Driver-private data begins this many bytes from the
  // start of the record, so a whole record takes dmSize + dmDriverExtra bytes.
  WORD dmSize;                        // 68
  WORD dmDriverExtra;                 // 70
  DWORD dmFields;                     // 72
  // Two views of the same 16 bytes: eight SHORTs for printers, or a POINTL and two DWORDs for
  // displays. Writing one view overwrites the other; dmDisplayOrientation at 84, for example,
  // covers dmScale and dmCopies.
  __extension__ union {
    __extension__ struct {
      SHORT dmOrientation;    // 76
      SHORT dmPaperSize;      // 78
      SHORT dmPaperLength;    // 80
      SHORT dmPaperWidth;     // 82
      SHORT dmScale;          // 84
      SHORT dmCopies;         // 86
      SHORT dmDefaultSource;  // 88
      SHORT dmPrintQuality;   // 90
    };
    __extension__ struct {
      POINTL dmPosition;            // 76
      DWORD dmDisplayOrientation;   // 84
      DWORD dmDisplayFixedOutput;   // 88
    };
  };
  SHORT dmColor;                  // 92
  SHORT dmDuplex;                 // 94
  SHORT dmYResolution;            // 96
  SHORT dmTTOption;               // 98
  SHORT dmCollate;                // 100
  WCHAR dmFormName[CCHFORMNAME];  // 102
  // The form name ends at 102 + 64 = 166, and this WORD fills the two bytes up to 168, so the
  // DWORDs after it are aligned without padding.
  WORD dmLogPixels;               // 166
  DWORD dmBitsPerPel;             // 168
  DWORD dmPelsWidth;              // 172
  DWORD dmPelsHeight;             // 176
  __extension__ union {
    DWORD dmDisplayFlags;  // 180
    DWORD dmNup;
  };
  DWORD dmDisplayFrequency;  // 184
  DWORD dmICMMethod;         // 188
  DWORD dmICMIntent;         // 192
  DWORD dmMediaType;         // 196
  DWORD dmDitherType;        // 200
  DWORD dmReserved1;         // 204
  DWORD dmReserved2;         // 208
  DWORD dmPanningWidth;      // 212
  DWORD dmPanningHeight;     // 216
} DEVMODEW, *PDEVMODEW, *LPDEVMODEW;

// These checks stop the build when a type or member change moves the layout. The last member
// starts at 216 and takes 4 bytes, giving 220 with no padding at the end.
static_assert(sizeof(DEVMODEW) == 220);
static_assert(offsetof(DEVMODEW, dmSpecVersion) == 64);
static_assert(offsetof(DEVMODEW, dmSize) == 68);
static_assert(offsetof(DEVMODEW, dmDriverExtra) == 70);
static_assert(offsetof(DEVMODEW, dmFields) == 72);
static_assert(offsetof(DEVMODEW, dmOrientation) == 76);
static_assert(offsetof(DEVMODEW, dmPrintQuality) == 90);
static_assert(offsetof(DEVMODEW, dmDisplayOrientation) == 84);
static_assert(offsetof(DEVMODEW, dmColor) == 92);
static_assert(offsetof(DEVMODEW, dmCollate) == 100);
static_assert(offsetof(DEVMODEW, dmFormName) == 102);
static_assert(offsetof(DEVMODEW, dmLogPixels) == 166);
static_assert(offsetof(DEVMODEW, dmBitsPerPel) == 168);
static_assert(offsetof(DEVMODEW, dmDisplayFlags) == 180);
static_assert(offsetof(DEVMODEW, dmDisplayFrequency) == 184);
static_assert(offsetof(DEVMODEW, dmICMMethod) == 188);
static_assert(offsetof(DEVMODEW, dmMediaType) == 196);
static_assert(offsetof(DEVMODEW, dmReserved1) == 204);
static_assert(offsetof(DEVMODEW, dmPanningHeight) == 216);
