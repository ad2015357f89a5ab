// Wide-string helpers over 16-bit WCHAR strings, and the ANSI code page (1252) conversions.
#pragma once

#include "platform/base/types.h"

PLATFORM_API int lstrlenW(LPCWSTR s);  // NULL gives 0
PLATFORM_API int lstrlenA(LPCSTR s);
PLATFORM_API LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src);
// Copies at most n - 1 characters and always terminates when n > 0.
PLATFORM_API LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int n);
PLATFORM_API LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src);
PLATFORM_API int lstrcmpW(LPCWSTR a, LPCWSTR b);
// Case-insensitive comparison (ASCII and Latin-1 letters).
PLATFORM_API int lstrcmpiW(LPCWSTR a, LPCWSTR b);
PLATFORM_API int lstrcmpiA(LPCSTR a, LPCSTR b);
// wsprintf-style formatting into a buffer of n characters (%d %u %x %X %s %c %ld %lu %%, width
// and '0' flag; %s takes a wide string). Always terminates; returns the characters written.
PLATFORM_API int VelqFormatW(LPWSTR buf, int n, LPCWSTR fmt, ...);

#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_UTF8 65001u
#define MB_PRECOMPOSED 0x00000001u
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_NO_BEST_FIT_CHARS 0x00000400u

PLATFORM_API UINT GetACP(void);  // 1252
// Code page 1252 (CP_ACP) and UTF-8. cchMultiByte / cchWideChar -1: the input ends with its NUL,
// which is converted too. A zero output size asks for the size needed. When the output is too
// small, what fits is written and the call fails with ERROR_INSUFFICIENT_BUFFER.
PLATFORM_API int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                     LPWSTR lpWideCharStr, int cchWideChar);
PLATFORM_API int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                     LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                     LPBOOL lpUsedDefaultChar);

// number * numerator / denominator, rounded half away from zero, computed in 64 bits;
// -1 when the denominator is 0 or the result does not fit in 32 bits.
PLATFORM_API int MulDiv(int nNumber, int nNumerator, int nDenominator);
