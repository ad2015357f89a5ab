// The family-A printer-font substitution table: the euro sign of 46 printer fonts, drawn with a
// TrueType substitute. Every model index has the same entries; the first match wins.
#include "graphics/font_subst_data.h"

namespace {

// Builds, at compile time, the constant tables that tell which TrueType font draws the euro sign
// for a given printer font. One macro list, VELQ_SUBST_ROWS, is expanded three times into parallel
// arrays of printer fonts, substitutes and device codes, tied together by index. MakeLists joins a
// substitute and its code into a list, MakeEntries joins a printer font to that list, and
// ModelDrvFontSubstData hands the same entries to each model row. Callers reach a row through
// ModelFontSubstTable and get a pointer to constant data that they must not free.
constexpr WORD kEuro[1] = {0x20AC};
// Same value as kEuro but another role: kEuro is the character a list is for, this is the code it
// gets in the substitute font. Entries 1 and 2 show that the two can differ, with 0x42 for upright
// and 0x47 for italic Univers.
constexpr WORD kEuroCode[1] = {0x20AC};
constexpr WORD kCode42[1] = {0x42};
constexpr WORD kCode47[1] = {0x47};

// Windows pitch-and-family bytes: the high four bits give the family and the low bits the pitch,
// so 0x12 is FF_ROMAN (0x10) with VARIABLE_PITCH (2).
constexpr BYTE kRoman = 0x12;
constexpr BYTE kSwiss = 0x22;
constexpr BYTE kModern = 0x32;
constexpr BYTE kScript = 0x42;
constexpr BYTE kDecorative = 0x52;

// The description of a printer font (any weight, the given italic, ANSI) and of its substitute
// (any weight and italic, ANSI, the pitch and family given, TrueType only).
#define VELQ_PRINTER_FONT(face, italic, pitch) \
  { face, FONTSUBST_ANY, italic, 0, pitch, 0 }
// Takes no italic argument, so entries 1 and 2 ask for the same EuroMatch description and differ
// only in their device code.
#define VELQ_SUBSTITUTE(face, pitch) \
  { face, FONTSUBST_ANY, FONTSUBST_ANY, 0, pitch, 1 }

// Entries 1-46 in table order.
#define VELQ_SUBST_ROWS(X)                                                                                \
  X(1, u"Univers", 0, kModern, u"EuroMatch", kCode42)                                                     \
  X(2, u"Univers", 1, kModern, u"EuroMatch", kCode47)                                                     \
  X(3, u"Dutch 801 SWA", FONTSUBST_ANY, kRoman, u"Dutch 801 SWA", kEuroCode)                              \
  X(4, u"Swiss 721 SWA", FONTSUBST_ANY, kSwiss, u"Swiss 721 SWA", kEuroCode)                              \
  X(5, u"Courier SWA", FONTSUBST_ANY, kModern, u"Courier SWA", kEuroCode)                                 \
  X(6, u"Zapf Calligraphic 801 SWA", FONTSUBST_ANY, kRoman, u"Zapf Calligraphic 801 SWA", kEuroCode)      \
  X(7, u"ITC Avant Garde SWA", FONTSUBST_ANY, kSwiss, u"ITC Avant Garde SWA", kEuroCode)                  \
  X(8, u"ITC Bookman SWA", FONTSUBST_ANY, kRoman, u"ITC Bookman SWA", kEuroCode)                          \
  X(9, u"Swiss 721 Narrow SWA", FONTSUBST_ANY, kSwiss, u"Swiss 721 Narrow SWA", kEuroCode)                \
  X(10, u"ITC Zapf Chancery SWA", FONTSUBST_ANY, kScript, u"ITC Zapf Chancery SWA", kEuroCode)            \
  X(11, u"Century Schoolbook SWA", FONTSUBST_ANY, kRoman, u"Century Schoolbook SWA", kEuroCode)           \
  X(12, u"Dutch801 SWC", FONTSUBST_ANY, kRoman, u"Dutch801 SWC", kEuroCode)                               \
  X(13, u"Swiss742 SWC", FONTSUBST_ANY, kSwiss, u"Swiss742 SWC", kEuroCode)                               \
  X(14, u"Incised901 SWC", FONTSUBST_ANY, kRoman, u"Incised901 SWC", kEuroCode)                           \
  X(15, u"Swiss742 Cn SWC", FONTSUBST_ANY, kSwiss, u"Swiss742 Cn SWC", kEuroCode)                         \
  X(16, u"ZapfHumanist Dm SWC", FONTSUBST_ANY, kRoman, u"ZapfHumanist Dm SWC", kEuroCode)                 \
  X(17, u"OrigGaramond SWC", FONTSUBST_ANY, kSwiss, u"OrigGaramond SWC", kEuroCode)                       \
  X(18, u"Clarendon Cn SWC", FONTSUBST_ANY, kRoman, u"Clarendon Cn SWC", kEuroCode)                       \
  X(19, u"Flareserif821 SWC", FONTSUBST_ANY, kSwiss, u"Flareserif821 SWC", kEuroCode)                     \
  X(20, u"Flareserif821 XBd SWC", FONTSUBST_ANY, kSwiss, u"Flareserif821 XBd SWC", kEuroCode)             \
  X(21, u"Ribbon131 SWC", FONTSUBST_ANY, kRoman, u"Ribbon131 SWC", kEuroCode)                             \
  X(22, u"AudreyTwo SWC", FONTSUBST_ANY, kRoman, u"AudreyTwo SWC", kEuroCode)                             \
  X(23, u"Courier SWC", FONTSUBST_ANY, kModern, u"Courier SWC", kEuroCode)                                \
  X(24, u"LetterGothic SWC", FONTSUBST_ANY, kSwiss, u"LetterGothic SWC", kEuroCode)                       \
  X(25, u"Symbol Set SWA", FONTSUBST_ANY, kDecorative, u"Symbol Set SWA", kEuroCode)                      \
  X(26, u"Times New Roman", FONTSUBST_ANY, kRoman, u"Times New Roman", kEuroCode)                         \
  X(27, u"Times", FONTSUBST_ANY, kRoman, u"Times", kEuroCode)                                             \
  X(28, u"Courier New", FONTSUBST_ANY, kModern, u"Courier New", kEuroCode)                                \
  X(29, u"Courier", FONTSUBST_ANY, kModern, u"Courier", kEuroCode)                                        \
  X(30, u"CourierPS", FONTSUBST_ANY, kModern, u"CourierPS", kEuroCode)                                    \
  X(31, u"Arial", FONTSUBST_ANY, kModern, u"Arial", kEuroCode)                                            \
  X(32, u"Helvetica", FONTSUBST_ANY, kSwiss, u"Helvetica", kEuroCode)                                     \
  X(33, u"Arial Narrow", FONTSUBST_ANY, kSwiss, u"Arial Narrow", kEuroCode)                               \
  X(34, u"Helvetica Narrow", FONTSUBST_ANY, kSwiss, u"Helvetica Narrow", kEuroCode)                       \
  X(35, u"Book Antiqua", FONTSUBST_ANY, kRoman, u"Book Antiqua", kEuroCode)                               \
  X(36, u"Palatino", FONTSUBST_ANY, kRoman, u"Palatino", kEuroCode)                                       \
  X(37, u"Century Gothic", FONTSUBST_ANY, kRoman, u"Century Gothic", kEuroCode)                           \
  X(38, u"ITC Avant Garde Gothic", FONTSUBST_ANY, kSwiss, u"ITC Avant Garde Gothic", kEuroCode)           \
  X(39, u"ITC Avant Garde Gothic Demi", FONTSUBST_ANY, kSwiss, u"ITC Avant Garde Gothic Demi", kEuroCode) \
  X(40, u"Bookman Old Style", FONTSUBST_ANY, kRoman, u"Bookman Old Style", kEuroCode)                     \
  X(41, u"ITC Bookman Light", FONTSUBST_ANY, kRoman, u"ITC Bookman Light", kEuroCode)                     \
  X(42, u"ITC Bookman Demi", FONTSUBST_ANY, kRoman, u"ITC Bookman Demi", kEuroCode)                       \
  X(43, u"Century Schoolbook", FONTSUBST_ANY, kRoman, u"ITC Bookman Demi", kEuroCode)                     \
  X(44, u"New Century Schoolbook", FONTSUBST_ANY, kRoman, u"New Century Schoolbook", kEuroCode)           \
  X(45, u"Monotype Corsiva", FONTSUBST_ANY, kScript, u"Monotype Corsiva", kEuroCode)                      \
  X(46, u"ITC Zapf Chancery", FONTSUBST_ANY, kScript, u"ITC Zapf Chancery", kEuroCode)

// Each of these macros takes all six columns, though it uses only some, because VELQ_SUBST_ROWS
// passes them all to whichever macro it is given. None uses n: a row's place in the list decides
// its index, so entry 1 ends up at index 0.
#define VELQ_PRINTER_DESC(n, face, italic, pitch, subst, codes) VELQ_PRINTER_FONT(face, italic, pitch),
#define VELQ_SUBST_DESC(n, face, italic, pitch, subst, codes) VELQ_SUBSTITUTE(subst, pitch),
#define VELQ_CODES(n, face, italic, pitch, subst, codes) codes,

// These three arrays must stay in step, as MakeLists reads them with one index. Expanding them
// from one row list means that a row added or moved changes all of them together.
constexpr FONTDESC kPrinterFonts[] = {VELQ_SUBST_ROWS(VELQ_PRINTER_DESC)};
constexpr FONTDESC kSubstitutes[] = {VELQ_SUBST_ROWS(VELQ_SUBST_DESC)};
constexpr const WORD* kDeviceCodes[] = {VELQ_SUBST_ROWS(VELQ_CODES)};
constexpr DWORD kEntryCount = sizeof(kPrinterFonts) / sizeof(kPrinterFonts[0]);
// Stops the build when a row is added or lost without this count being updated; it does not notice
// a change of order.
static_assert(kEntryCount == 46);

// One character list per entry: the euro sign.
struct Lists {
  // Wrapped in a struct because a C++ function cannot return a plain array.
  FONTSUBSTLIST lists[kEntryCount];
};

constexpr Lists MakeLists() {
  Lists t{};
  // For i = 0 this gives 0x20AC, the EuroMatch description and code 0x42; for i = 2, Dutch 801 SWA
  // and 0x20AC.
  for (DWORD i = 0; i < kEntryCount; ++i) t.lists[i] = {kEuro, 1, &kSubstitutes[i], kDeviceCodes[i], 1};
  return t;
}

// Has to be a namespace-scope constant defined before MakeEntries, which stores addresses of its
// elements: a constant expression may only keep pointers to objects with static storage.
constexpr Lists kLists = MakeLists();

struct Entries {
  FONTSUBSTENTRY entries[kEntryCount];
};

constexpr Entries MakeEntries() {
  Entries e{};
  for (DWORD i = 0; i < kEntryCount; ++i) e.entries[i] = {&kPrinterFonts[i], 1, &kLists.lists[i]};
  return e;
}

constexpr Entries kEntries = MakeEntries();

}  // namespace

// One row for each model index from 0 to 2, all pointing at the one entry array, so an edit to a
// font row reaches every model.
const FONTSUBSTTABLE ModelDrvFontSubstData[] = {
    {kEntries.entries, kEntryCount},
    {kEntries.entries, kEntryCount},
    {kEntries.entries, kEntryCount},
};
const INT iNumFontSubstRows = static_cast<INT>(sizeof(ModelDrvFontSubstData) / sizeof(ModelDrvFontSubstData[0]));

const FONTSUBSTTABLE* ModelFontSubstTable(INT modelIndex) {
  // The index is signed, so negative values are refused as well; 2 gives the last row and 3 gives
  // null.
  if (modelIndex < 0 || modelIndex >= iNumFontSubstRows) return nullptr;
  return &ModelDrvFontSubstData[modelIndex];
}
