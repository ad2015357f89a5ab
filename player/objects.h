// The player's object store and its vector drawing: the brushes and pens the journal defines, kept
// in one hash table per kind under the position of their defining record and realised lazily
// through most-recently-used caches of five; the clip lists; the path records.
//
// A reference to an object the player has not met yet re-plays the defining record from the
// journal and returns to the record it was playing. A reference outside the journal's pages, or one
// that leads to a record of another kind, fails with 1.
#pragma once

#include <cstdint>
#include <vector>

#include "finishing/journal/records.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/regions.h"
#include "platform/gdi/text.h"
#include "player/player.h"

namespace velq::player {

enum ObjectKind : int { kObjBrush = 1, kObjPen = 2, kObjFont = 3, kObjTrueType = 4 };

constexpr int kHashBuckets = 31;
constexpr DWORD kCacheCapacity = 5;

// A brush the journal defined, or a solid colour filed under its reference.
struct BrushObject {
  DWORD id;
  LOGBRUSH lb;
  HBITMAP hbmPattern;
  DWORD fMonoPattern;
  COLORREF crForeground;
  COLORREF crBackground;
  HBRUSH hBrush;      // realised handle, NULL when not realised
  HGDIOBJ hPrevious;  // the object selected before it
};

struct PenObject {
  DWORD id;
  DWORD dwStyle;  // geometric: the ExtCreatePen style; cosmetic: the basic style 0-5
  DWORD dwWidth;
  DWORD dwReserved;
  COLORREF crColour;  // cosmetic pens only
  BYTE bFlags;        // cosmetic flags; for a geometric pen the low byte of its style
  float eMiterLimit;  // kept, not applied
  DWORD fGeometric;
  DWORD dwBrushRef;
  DWORD nEntries;
  DWORD* lpEntries;
  HPEN hPen;
  HGDIOBJ hPrevious;
};

// A font the journal defined: its LOGFONTW as the record builds it, and the handle realised for
// the rotation of the page it was last selected on.
struct FontObject {
  DWORD id;
  LOGFONTW lf;
  DWORD dwEmbedded;   // position of the face's record 31, 0 without one
  DWORD fFlags;       // kFontSubstSorted: lpSubst holds nSubst characters in ascending order
  DWORD nSubst;
  WORD* lpSubst;
  HFONT hFont;        // realised handle, NULL when not realised
  LONG lRotation;     // the page turn hFont was made for, tenths of a degree
  HGDIOBJ hPrevious;  // the object selected before it
  DWORD nSubstData;   // the model's answer for the characters of lpSubst, by ascending character
  struct FontSubstEntry* lpSubstData;
};
constexpr DWORD kFontSubstSorted = 0x1;
constexpr DWORD kFontSubstAsked = 0x2;  // the model has been asked for the substitution data

// One character the model prints in another font: the character, the code printed instead and
// the font to print it in (-1: the record's font's own weight, italic or character set).
struct FontSubstEntry {
  WORD wChar;
  WORD wCode;
  WCHAR szFaceName[LF_FACESIZE];  // always terminated
  LONG lWeight;
  LONG lItalic;
  LONG lCharSet;
  BYTE bPitchAndFamily;
  BYTE bTrueTypeOnly;
};

// ---- Hash tables ----
struct HashEntry {
  DWORD key;
  void* object;
  HashEntry* next;
};
// Created with a small bucket count; the buckets are redistributed into more when the entries
// outnumber them kHashLoad times, since the objects of a long job stay filed for the whole job.
struct HashTable {
  int nBuckets;
  HashEntry** buckets;
  size_t nEntries;
};
constexpr size_t kHashLoad = 4;
HashTable* CreateHashTable(int buckets);
BOOL AddEntry(HashTable* t, DWORD key, void* object);
void* FindEntry(const HashTable* t, DWORD key);
void* DelEntry(HashTable* t, DWORD key);  // unlinks the entry; its object is returned
// Frees the table, each object released by its kind first.
void FreeHashTable(HashTable* t, int kind);

// A zero-filled object filed under key; NULL on failure or for a kind other than 1-4. Callers
// look the key up first.
void* CreatePlayerObject(int kind, DWORD key, size_t size);
void* GetPlayerObject(int kind, DWORD key);
void RemovePlayerObject(int kind, DWORD key);
// Frees the four tables.
void CleanUpHashTables(PlayerGlobals* g);
// The object of kind filed under key, re-played from the journal when it is not filed yet. NULL
// (iError 1) when the key is outside [0, page summary), its record is of another kind, or its
// handler fails. The record loop's position is unchanged afterwards.
void* RetrieveJournalObject(PlayerGlobals* g, DWORD key, int kind);

// ---- Caches: count, capacity, then the ids, most recently used first ----
void InitMRUCaches(PlayerGlobals* g);
void InsertMRUObject(PlayerGlobals* g, int kind, DWORD id);
void RefreshMRUObject(PlayerGlobals* g, int kind, DWORD id);
void FreeMRUSlot(PlayerGlobals* g, int kind);
void DeleteMRUObjects(PlayerGlobals* g);

// ---- Records 15, 16 and 17 ----
int32_t CreateBrushRecord(PlayerGlobals* g, const journal::Record& r);
int32_t CreatePenRecord(PlayerGlobals* g, const journal::Record& r);

// ---- Brushes and pens ----
// Results of the select functions besides 0 and iError's codes: the object needs what this player
// does not draw yet (a pattern brush); the record is read and not drawn.
constexpr int32_t kNotDrawn = -1;
BrushObject* jfGetBrush(PlayerGlobals* g, DWORD ref);
BrushObject* jfMakeSolidBrush(PlayerGlobals* g, DWORD ref);
int32_t jfSelectBrush(PlayerGlobals* g, DWORD ref);
void jfUnSelectBrush(PlayerGlobals* g, DWORD ref);
int32_t jfSelectPen(PlayerGlobals* g, DWORD id);
void jfUnSelectPen(PlayerGlobals* g, DWORD id);
BOOL jfDeleteBrush(DWORD id);
BOOL jfDeletePen(DWORD id);

// ---- Fonts: records 10 and 11 ----
// Tenths of a degree of the vector (x, y) in a y-down space, rounded half away from zero; nearly
// vertical vectors (x 0, or |y / x| above 573) are exactly +-900 or 0.
LONG jf_atan(double x, double y);
// The LOGFONTW geometry from record 11's 56-byte header.
LONG calculate_font_height(const uint8_t* header);
LONG calculate_font_width(const uint8_t* header);
LONG calculate_font_orientation(const uint8_t* header);
LONG calculate_font_escapement(const uint8_t* header);
int32_t CreateDFontRecord(PlayerGlobals* g, const journal::Record& r);
// The page turn a font takes on the current logical page: 900, 2700 or 0.
LONG FontPageRotation(const PlayerGlobals* g);
// CreateFontIndirectW, with the character-set retries for a TrueType request; the charset that
// worked is written back into *lf.
HFONT jfCreateFont(PlayerGlobals* g, LOGFONTW* lf);
BOOL RealizedFontMatches(HDC hdc, const LOGFONTW* lf);
int32_t jfSelectFont(PlayerGlobals* g, DWORD id);
void jfUnSelectFont(PlayerGlobals* g, DWORD id);
// Drops the object's handle (the object stays); jfDeleteFont removes the object too.
void jfFreeFont(FontObject* f);
BOOL jfDeleteFont(DWORD id);

// ---- Text: record 20 ----
// A text record as it is drawn: its origin and opaque rectangle turned with the page.
struct TextData {
  POINT origin{};
  UINT options = 0;  // ETO_OPAQUE, ETO_GLYPH_INDEX
  RECT opaque{};
  std::vector<WCHAR> chars;
  std::vector<INT> advances;  // empty without them
  bool defaultPlacement = false;  // the application's glyphs stood at the font's own widths
};
int32_t etoReadTextData(PlayerGlobals* g, const journal::Text& t, TextData& out);
// The string in one call, or, for a font with a substitution list, in runs of one font each.
int32_t etoPrintString(PlayerGlobals* g, FontObject* font, const TextData& d, UINT options);
int32_t ExtTextOutRecord(PlayerGlobals* g, const journal::Record& r);

// ---- Escape 514: the recorded font selected around it ----
constexpr int kEscDownloadFace = 514;
int32_t DownloadFaceRecord(PlayerGlobals* g, const journal::EscapeEntry& e);

// ---- Character substitution: escape 15206, code 13 ----
constexpr int kEscFontQuery = 15206;
constexpr WORD kQueryFontCodeData = 13;
constexpr size_t kSubstRequestHeader = 79;  // code, face, weight, italic, charset, count
constexpr size_t kSubstEntrySize = 82;
// The request for the font: the code, the face name, the weight, italic 0 or 1 and the character
// set, each DWORD clean, the count of the font's substitution characters, and room for the answer.
std::vector<uint8_t> SubstRequest(const FontObject* font);
// Asks the driver once for the font's substitution data; TRUE when the font has them.
BOOL QueryFontSubstData(PlayerGlobals* g, FontObject* font);
// At least count (and 3) substitute-font slots, all empty; 1 when they cannot be had.
int32_t InitFontSubstBuffers(PlayerGlobals* g, DWORD count);
void CleanUpFontSubstBuffers(PlayerGlobals* g);
// A string cut by the fonts its characters print in.
struct SplitString {
  std::vector<WCHAR> glyphs;      // with the substituted codes
  std::vector<BYTE> fontIndex;    // per glyph: 0 the record's font, k the k-th entry's font
  std::vector<size_t> runStarts;  // the first glyph of each run
  int32_t cos8192 = 8192, sin8192 = 0;  // the baseline's direction, times 8192
};
// TRUE when any glyph is substituted; the entries' fonts are made in the slots (once per record).
// FALSE with iError 0: the string prints unsplit.
BOOL jfSplitString(PlayerGlobals* g, FontObject* font, const WCHAR* glyphs, size_t count, SplitString& out);
// The offset along the baseline of a run whose glyphs before it advance by advance units.
POINT RunOffset(int64_t advance, int32_t cos8192, int32_t sin8192);

// ---- Embedded TrueType: record 31 ----
// A face the player installed for the job: its font file and resource file in the layer's private
// temporary folder (empty once deleted) and whether the resource is added.
struct TrueTypeObject {
  DWORD id;
  char szFontFile[MAX_PATH];  // "TTR"
  char szResource[MAX_PATH];  // "FOR"
  DWORD fInstalled;
};
// Installs the face of the record 31 at offset for a font of lf, unless it is installed already or
// the printer DC has a TrueType face of the request; a file that cannot be installed is not, and
// its files are deleted. 1 for a reference that leads to no record 31 or a malformed one.
int32_t jfReadTrueTypeData(PlayerGlobals* g, DWORD offset, const LOGFONTW* lf);
BOOL FontExists(PlayerGlobals* g, const LOGFONTW* lf);
int jfEnumFontsProc(const LOGFONTW* lplf, const TEXTMETRICW* lptm, DWORD type, LPARAM lParam);
// Removes the face and deletes both files; TRUE when nothing is left.
BOOL jfDeleteTTData(TrueTypeObject* t);
void CleanUpEmbeddedFonts(PlayerGlobals* g);
// The keys filed under a kind.
std::vector<DWORD> PlayerObjectKeys(int kind);

// ---- Clips ----
// Narrows the logical page's clip (hrgnClip) by the record's clip list.
int32_t jfReadClippingList(PlayerGlobals* g, const journal::Clip& clip);
// count RECTLs of the list's bytes; 1 when the bytes do not hold them.
int32_t jfReadRectList(PlayerGlobals* g, journal::Bytes bytes, std::vector<RECT>& out, uint32_t count);
// The union of the rectangles; stops at the first failure; NULL for none.
HRGN ConstructRegion(const std::vector<RECT>& rects);

// ---- Paths ----
int32_t StrokeAndFillRecord(PlayerGlobals* g, const journal::Record& r);
// A clip path: played and intersected into the clip.
int32_t jfReadPathRecord(PlayerGlobals* g, const journal::PathData& path);
int32_t jfReadPathRecordSub(PlayerGlobals* g, const journal::PathData& path, BOOL rectangle);
// The path data played between BeginPath and EndPath, in sixteenths.
int32_t PlayPath(PlayerGlobals* g, journal::Bytes data, BOOL rectangle);
int32_t myPolyDraw(PlayerGlobals* g, const POINT* points, const BYTE* types, int count, BOOL rectangle);

constexpr int kPathBatch = 256;
constexpr int kEscPolyDrawQuery = 15210;

}  // namespace velq::player
