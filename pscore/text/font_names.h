// PostScript names of fonts: names made safe to write as PostScript names, the generated names of
// TrueType and raster fonts, the suffix of the base fonts of a split font, and the table between
// character sets and code pages.
#pragma once

#include <cstddef>

#include "platform/base/types.h"
#include "platform/engine/font_objects.h"

namespace velq::pscore {

struct PDEV;

// Every name the core writes fits this buffer with its NUL.
constexpr size_t kPSNameSize = 80;
// The longest face part of the short generated name, without and with a transform.
constexpr size_t kShortNameFace = 67;
constexpr size_t kShortNameFaceXform = 59;
constexpr size_t kLongNameFace = 77;

// In place: control and 8-bit bytes become 'a' + (byte mod 26); blank, comma, period, slash and
// backslash '_'; parentheses '*'; the other PostScript delimiters [ ] { } < > % a letter as the
// control bytes, so that the result is always one PostScript name.
void MakeSafeName(CHAR* name);

// The generated name of a font: its face name in ANSI, made safe, then "i" and "b" for simulated
// italic and bold. The long form (shortForm FALSE) adds, with withXform, the x and y of the font
// transform applied to (0, sEmHeight) in 28.4, and always "_" and the FONTOBJ's iUniq in hex; its
// face part is cut so that the name with every suffix (AppendBaseFontSuffix's too) fits 79
// characters. FALSE with ERROR_INVALID_DATA when the font has no IFIMETRICS, FALSE when the
// transform is asked for and missing.
BOOL GenerateFontName(PDEV* pdev, FONTOBJ* pfo, BOOL shortForm, BOOL withXform, CHAR* name, size_t size);

// Appends "_" and three digits: the hundreds of n / 250, then (n / 250) mod 100 in two digits.
// FALSE, the name unchanged, when the suffix does not fit.
BOOL AppendBaseFontSuffix(CHAR* name, size_t size, INT n);

// The table of character sets and code pages; -1 when a value is not in it.
INT CharsetToCodePage(INT charset);
INT CodePageToCharset(INT codePage);
// The system's ANSI code page (0 when there is none).
INT GetAnsiCodePage();

}  // namespace velq::pscore
