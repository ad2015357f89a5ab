// Wide-string helpers over 16-bit WCHAR strings, and the ANSI code page (1252) conversions.
#pragma once

#include "platform/base/types.h"

#ifndef ERROR_NO_UNICODE_TRANSLATION
#define ERROR_NO_UNICODE_TRANSLATION 1113u
#endif

PLATFORM_API int lstrlenW(LPCWSTR s);  // NULL gives 0
PLATFORM_API int lstrlenA(LPCSTR s);   // NULL gives 0
// The copy and concatenation helpers return dst, or NULL (writing nothing) when dst or src is NULL.
PLATFORM_API LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src);
// Copies at most n - 1 characters and always terminates when n > 0; n <= 0 writes nothing.
PLATFORM_API LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int n);
PLATFORM_API LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src);
// Ordinal comparison by 16-bit code unit: -1, 0 or 1. NULL sorts before every string and equals
// NULL; an empty string sorts after NULL.
PLATFORM_API int lstrcmpW(LPCWSTR a, LPCWSTR b);
// Case-insensitive comparison (ASCII and Latin-1 letters, folded to lower case before the ordinal
// comparison, so that '_' sorts before the letters); -1, 0 or 1, NULL as for lstrcmpW.
PLATFORM_API int lstrcmpiW(LPCWSTR a, LPCWSTR b);
// The same over code page 1252 bytes (ASCII and the bytes 0xC0-0xDE except 0xD7 folded).
PLATFORM_API int lstrcmpiA(LPCSTR a, LPCSTR b);
// wsprintf-style formatting into a buffer of n characters: %d %u %x %X %s %c %ld %lu %lx %lX %%,
// a field width and the '0' flag. %s takes a wide string (NULL prints "(null)"), %c a WCHAR; the
// 'l' size reads a 32-bit LONG/ULONG, as on the platform (not a 64-bit C long). A directive that is
// not understood is copied as it stands and takes no argument. The output is cut at n - 1
// characters and always terminated when n > 0; returns the characters written (without the NUL),
// 0 when buf is NULL or n <= 0.
PLATFORM_API int VelqFormatW(LPWSTR buf, int n, LPCWSTR fmt, ...);

#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_UTF8 65001u
#define MB_PRECOMPOSED 0x00000001u
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_NO_BEST_FIT_CHARS 0x00000400u

PLATFORM_API UINT GetACP(void);  // 1252
// Conversions for CP_ACP and 1252 (the same page) and CP_UTF8; any other code page fails with
// ERROR_INVALID_PARAMETER.
//
// Code page 1252 maps all 256 bytes, both ways: the five bytes without a character of their own
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to U+0081, U+008D, U+008F, U+0090, U+009D. A WCHAR outside the
// page becomes the default character ('?', or the first byte of lpDefaultChar) and sets
// *lpUsedDefaultChar (set to FALSE otherwise); there is no best-fit mapping. Each UTF-16 code unit
// is converted on its own, so a surrogate pair gives two default characters.
// UTF-8: an ill-formed sequence becomes U+FFFD, or fails with ERROR_NO_UNICODE_TRANSLATION under
// MB_ERR_INVALID_CHARS; an unpaired surrogate becomes U+FFFD's three bytes. lpDefaultChar and
// lpUsedDefaultChar must be NULL for CP_UTF8.
// Flags: MB_PRECOMPOSED and MB_ERR_INVALID_CHARS (only the latter for UTF-8),
// WC_NO_BEST_FIT_CHARS (not for UTF-8); others fail with ERROR_INVALID_FLAGS.
//
// Lengths: an input length of -1 means the input ends with its NUL, which is converted and counted
// too; another negative length, a zero length or a NULL input fails with ERROR_INVALID_PARAMETER,
// as does a negative output size or a NULL output with a non-zero size. An output size of 0 asks
// for the size needed (in WCHARs or bytes) and writes nothing.
// A short output buffer: what fits is written (never half a character: a surrogate pair or a UTF-8
// sequence goes whole or not at all) and the call fails with ERROR_INSUFFICIENT_BUFFER (returns 0).
// When the input length was -1, the truncated output is still terminated: the last cell written is
// a NUL. So "abc" (length -1) into 2 cells gives "a\0" and a failure, while "abc" (length 3) into 2
// cells gives "ab" without a terminator and a failure.
// Returns the number of WCHARs or bytes written (including the NUL when the length was -1).
PLATFORM_API int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                     LPWSTR lpWideCharStr, int cchWideChar);
PLATFORM_API int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                     LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                     LPBOOL lpUsedDefaultChar);

// number * numerator / denominator, rounded half away from zero, computed in 64 bits;
// -1 when the denominator is 0 or the result does not fit in 32 bits. As on the platform, a true
// result of -1 cannot be told from these failures (MulDiv(-1, 1, 1) is -1 as well).
PLATFORM_API int MulDiv(int nNumber, int nNumerator, int nDenominator);
