// Type 1 fonts of TrueType outlines: the charstring encoding and its encryption, the eexec
// section of a font, the header and one glyph.
#pragma once

#include <cstddef>

#include "platform/base/types.h"
#include "platform/engine/font_objects.h"
#include "pscore/pdev/pdev_fonts.h"

namespace velq::pscore {

struct PDEV;

constexpr WORD kEexecKey = 55665;
constexpr WORD kCharStringKey = 4330;
// The four bytes that start every encrypted stretch (lenIV 4).
constexpr BYTE kType1Lead[4] = {71, 36, 181, 202};

// Charstring commands; the escaped ones carry 12 in their high byte.
constexpr WORD kCsVmoveto = 4;
constexpr WORD kCsRlineto = 5;
constexpr WORD kCsHlineto = 6;
constexpr WORD kCsVlineto = 7;
constexpr WORD kCsRrcurveto = 8;
constexpr WORD kCsClosepath = 9;
constexpr WORD kCsHsbw = 13;
constexpr WORD kCsEndchar = 14;
constexpr WORD kCsRmoveto = 21;
constexpr WORD kCsHmoveto = 22;
constexpr WORD kCsVhcurveto = 30;
constexpr WORD kCsHvcurveto = 31;
constexpr WORD kCsSbw = 0x0C07;

// Encrypts length bytes in place with the Type 1 cipher (52845, 22719); the key that follows.
WORD Type1Encrypt(BYTE* data, size_t length, WORD key);

// A charstring under construction in a buffer of the core pool that grows by 512 bytes.
struct CharString {
  BYTE* lpData;
  size_t cb;
  size_t cbAlloc;
  BOOL fFailed;  // the pool had no room: the charstring is unusable
};
void InitCharString(CharString* cs);
void FreeCharString(CharString* cs);
void EncodeCharStringNumber(CharString* cs, LONG value);
// The operands, then the command.
void WriteCharString(CharString* cs, WORD command, const LONG* operands, INT count);

// eexec: the key is reset and the lead bytes sent; every piece after is encrypted with the
// running key and written as raw bytes into the ASCII85 encoder (fAscii85Text) or as hex.
void StartEexec(PDEV* pdev);
BOOL EexecWrite(PDEV* pdev, const void* data, size_t length);
BOOL EexecPrintf(PDEV* pdev, const char* format, ...);

BOOL WriteType1Header(PDEV* pdev, FONTOBJ* pfo, const FontRecord* r, const CHAR* name);
// The glyph as "/G<code> n RD <charstring> ND" inside an open eexec section; FALSE when its
// outline cannot be had (nothing written) or is malformed (ERROR_INVALID_PARAMETER).
BOOL WriteType1Glyph(PDEV* pdev, FONTOBJ* pfo, const FontRecord* r, HGLYPH hg, ULONG code);
// The charstring of a glyph's outline, without its encryption; FALSE as above.
BOOL BuildType1CharString(PDEV* pdev, FONTOBJ* pfo, HGLYPH hg, CharString* cs);

// The bracket that adds glyphs to a Type 1 font already defined, and the end of a definition.
void OpenType1Bracket(PDEV* pdev, const CHAR* name);
void EndType1Definition(PDEV* pdev, BOOL newFont);

}  // namespace velq::pscore
