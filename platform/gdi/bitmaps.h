// Bitmaps, device-independent bitmaps, memory DCs and blits of the GDI client.
//
// Bitmap objects (OBJ_BITMAP) have one plane. CreateBitmap makes a bitmap of 1, 4, 8, 16, 24 or 32
// bits (1 bit: the monochrome bitmap, 0 black and 1 white); CreateCompatibleBitmap one for a
// printer DC (24 bits, red first) or in the format of a memory DC's bitmap. A bitmap is selected
// into at most one memory DC at a time.
//
// DIBs have a 40-byte BITMAPINFOHEADER followed by the colour table (biClrUsed entries, 0 for the
// full table of 2^bits; the three masks for BI_BITFIELDS); 1, 4, 8, 16, 24 and 32 bits, BI_RGB,
// BI_RLE8, BI_RLE4 and BI_BITFIELDS (16 and 32 bits); a negative height gives top-down rows. These
// calls carry no size for the bits: they are stride x rows for BI_RGB and BI_BITFIELDS, and
// biSizeImage (required, at most kMaxDibBytes; sides at most kMaxDibSide) for RLE. A caller with its own record of the bits
// (the journal player) checks the header against it first. A header whose numbers do not add up
// fails with ERROR_INVALID_PARAMETER before a byte of the bits is read; DIB_PAL_COLORS is refused.
//
// Blits to a printer DC: an unstretched SRCCOPY goes to DrvCopyBits, any other rop (and every
// BitBlt with a brush) to DrvBitBlt, a stretched SRCCOPY to DrvStretchBlt (the DC's colour
// adjustment, the brush origin as halftone origin, the stretch mode; a mirrored destination as a
// rectangle that is not well ordered); a stretch with another rop is stretched here into a bitmap
// of the visible destination and handed to DrvBitBlt. On memory DCs the raster core draws. A
// printer DC is no source (ERROR_INVALID_PARAMETER).
#pragma once

#include "platform/gdi/gdi_objects.h"

VELQ_DECLARE_HANDLE(HBITMAP);

#define OBJ_BITMAP 7
#define OBJ_MEMDC 10

// Compressions.
#define BI_RGB 0u
#define BI_RLE8 1u
#define BI_RLE4 2u
#define BI_BITFIELDS 3u

// Colour-table usage.
#define DIB_RGB_COLORS 0u
#define DIB_PAL_COLORS 1u

// CreateDIBitmap: initialise the bits.
#define CBM_INIT 0x04u

// Raster operations (rop3 in bits 16-23).
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATPAINT 0x00FB0A09u

// The most bytes of a DIB's bits these calls read, and its widest or tallest side.
inline constexpr uint64_t kMaxDibBytes = uint64_t{1} << 30;
inline constexpr LONG kMaxDibSide = 1 << 20;

typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

// Bitmap objects.
PLATFORM_API HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);
PLATFORM_API HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
// The bitmap is compatible with hdc (a DC is needed: NULL fails with ERROR_INVALID_HANDLE); with
// CBM_INIT the DIB's colours are converted into it.
PLATFORM_API HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                                    const BITMAPINFO* pbmi, UINT iUsage);
// Rows start .. start + cLines - 1 of the DIB (counted from its bottom row for bottom-up DIBs)
// into the bitmap; into a 1-bit bitmap each colour becomes the nearer of black (0) and white (1).
// The lines set, 0 on failure.
PLATFORM_API int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi,
                           UINT ColorUse);
// With lpvBits NULL the header is filled in (biSizeImage, and the table for 8 bits or fewer);
// otherwise rows start .. start + cLines - 1 are written in the header's format (BI_RGB, 1 to 32
// bits). The lines written, 0 on failure.
PLATFORM_API int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
                           UINT usage);
PLATFORM_API HBRUSH CreatePatternBrush(HBITMAP hbm);

// Memory DCs: a DC on a 1 x 1 monochrome bitmap until another is selected (SelectObject).
PLATFORM_API HDC CreateCompatibleDC(HDC hdc);

// Blits (logical units).
PLATFORM_API BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
PLATFORM_API BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                             int wSrc, int hSrc, DWORD rop);
// The lines drawn (the source height), 0 on failure.
PLATFORM_API int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                               int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage,
                               DWORD rop);
// The DIB's rows StartScan .. StartScan + cLines - 1 are the ones given in lpvBits (a band).
PLATFORM_API int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                                   UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse);
