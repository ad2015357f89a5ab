// The font half of the recording: record 11 of a font (once per realisation and document, kept
// in the font tables), record 31 of a TrueType face's file (once per face and document, unless
// the printer holds the face), the characters the model substitutes in printer fonts, and the
// font-management hook that records downloaded faces.
//
// Every writer returns 0 or an error code; a failure sets the sticky error.
#pragma once

#include <cstdint>

#include "finishing/core/jf_state.h"

namespace velq::finishing {

constexpr BYTE kRecFont = 11, kRecEmbeddedFont = 31;
constexpr DWORD kFontHeaderSize = 56;
// The face name's length is a BYTE of the header.
constexpr DWORD kMaxFaceNameChars = 255;
// A resident-list entry (escape 15010) and its fields.
constexpr DWORD kResidentEntrySize = 70, kResidentNameChars = 32;

// What a font record and an embedded face are known by, read from the face's IFIMETRICS.
struct JfFaceKeys {
  const BYTE* family = nullptr;  // UTF-16 inside the IFIMETRICS, maybe unaligned (FamilyChar)
  DWORD familyLength = 0;        // characters, at most kMaxFaceNameChars
  WORD weight = 0;
  BYTE charSet = 0;
  BYTE pitchAndFamily = 0;
  WORD selection = 0;  // fsSelection
};
// The keys of a face; ERROR_INVALID_DATA when the record is shorter than an IFIMETRICS or its
// family name lies outside it. A name without its terminator ends at the record's end.
DWORD ReadFaceKeys(const IFIMETRICS* ifi, JfFaceKeys* keys);
WCHAR FamilyChar(const JfFaceKeys& keys, DWORD i);

// An entry of the embedded list: the face's keys and its record 31.
struct JfEmbeddedFace {
  DWORD dwHash;
  WORD wWeight;
  BYTE bCharSet;
  BYTE bPitchAndFamily;
  WORD wStyle;             // fsSelection AND 0x13
  WCHAR szFamily[33];      // the first 32 characters, terminated
  DWORD cchFamily;         // the whole name's length
  DWORD dwRecordId;
};
constexpr DWORD kEmbeddedListStep = 32;

// (fsSelection AND 0x13) XOR weight XOR pitch and family XOR character set XOR every character of
// the family name.
DWORD FaceHash(const JfFaceKeys& keys);
// Whether an entry of the resident list names the face: the family name (at most 32 characters
// compared), weight, character set, pitch and family and the italic, underscore and strike-out
// bits. `entry` holds kResidentEntrySize bytes.
bool ResidentEntryMatches(const BYTE* entry, const JfFaceKeys& keys);
// Record 31's length field for a file of `size` bytes (size + 1); FALSE when it does not fit.
bool EmbeddedRecordLength(uint64_t size, DWORD* length);

// Record 31 of the font's face, or 0 when none is written (a resident face, a device font); a
// face already embedded in this document gives its record. 0 or an error code.
DWORD WriteTrueTypeFontRecord(PDEVHEADER* pdev, JobFinishState* st, FONTOBJ* pfo, const JfFaceKeys& keys,
                              DWORD* recordId);
// The characters the model substitutes in a device font (codes 11 and 12): at most
// kMaxSubstChars into `chars` and their number into *count (0 when there are none). `weight` and
// `italic` are those of the font's header. 0 or an error code.
constexpr DWORD kMaxSubstChars = 255;
DWORD GetSubstChars(PDEVHEADER* pdev, JobFinishState* st, const JfFaceKeys& keys, WORD weight, bool italic,
                    WORD* chars, BYTE* count);
// The font's record 11 (with its record 31 first), or the id of the one this document already
// holds for the realisation; `extent` is that of the text run that uses it. A font without
// IFIMETRICS gets id 0 and nothing is written. 0 or an error code (the sticky error set).
DWORD WriteFontRecord(PDEVHEADER* pdev, JobFinishState* st, FONTOBJ* pfo, POINTL extent, DWORD* fontId);

// Slot 29: the PostScript core's font management, then DOWNLOADFACE in a started document
// recorded as the font's record 11 and escape 514.
ULONG jfFontManagement(SURFOBJ* pso, FONTOBJ* pfo, ULONG iMode, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

}  // namespace velq::finishing
