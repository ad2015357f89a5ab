// Device-font records for tests, made from the AFM metrics of the URW base-35 fonts: the stored
// form that the model's font library holds as type-258 resources and that the installed-font
// database holds as payloads, the database file itself, the stored form of a type-260 glyph set,
// and a generator of hostile databases.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velq::test {

using Bytes = std::vector<uint8_t>;

// The metrics of one AFM file: widths and kerning pairs by character code (codes 32-126, where the
// code is the character's Unicode value), the font box and the underline.
struct AfmMetrics {
  std::string fontName;  // as the AFM names it (NimbusSans-Regular)
  std::string familyName;
  bool fixedPitch = false;
  int widths[256] = {};
  struct Kern {
    int first, second, kern;
  };
  std::vector<Kern> kerns;
  int bboxLeft = 0, bboxBottom = 0, bboxRight = 0, bboxTop = 0;
  int underlinePosition = 0, underlineThickness = 0;
  int xHeight = 0, capHeight = 0;
};

// The AFM file of the URW font that Ghostscript serves under a PostScript name (Helvetica,
// Helvetica-Bold, Courier, Times-Roman).
std::string UrwAfmPath(const std::string& postScriptName);
AfmMetrics ReadAfm(const std::string& path);

// What goes into one record.
struct DeviceFontSpec {
  std::string name;          // the PostScript name (+12)
  std::u16string faceName;   // the IFIMETRICS face name
  AfmMetrics metrics;
  int units = 1000;          // 1000 for resource records, 2048 for database records
  uint32_t fontSet = 1;      // +4 of resource records
  uint32_t flags = 0;
  uint8_t charset = 0;       // jWinCharSet
  bool tagged = true;        // "VQ7R" at +0
  uint16_t etmFirst = 0;     // the EXTTEXTMETRIC's first field, to tell records apart
  int widthCount = 256;      // entries of the width table (from code 0)
};

// The spec of a URW font under its PostScript name, at the given units.
DeviceFontSpec UrwFontSpec(const std::string& postScriptName, int units);

// The stored record (widths and the font box scaled from 1000 to the description's units); with a
// paired record, it follows at +8 and the flag 0x08 is set.
Bytes BuildDeviceFontRecord(const DeviceFontSpec& spec);
Bytes BuildPairedDeviceFontRecord(const DeviceFontSpec& first, const DeviceFontSpec& second);

// Field offsets of a stored record, for tests that spoil one.
enum RecordField : size_t {
  kRecName = 12, kRecIfi = 16, kRecKernCount = 20, kRecKernOffset = 24, kRecWidthCount = 28,
  kRecWidthOffset = 32, kRecFlags = 36,
};
uint32_t ReadU32(const Bytes& b, size_t at);
void WriteU32(Bytes& b, size_t at, uint32_t v);

// A database file of the payloads in order: each record at its own offset with the 296-byte
// header, chained by the next offsets.
Bytes BuildFontDataBase(const std::vector<Bytes>& payloads);
// The offset of record i of a file that BuildFontDataBase made.
size_t FontDataBaseRecordOffset(const Bytes& db, size_t i);

// Hostile databases made from a good one.
enum class HostileDataBase {
  kBadMagic,          // bytes 16-19 are not "FONT"
  kZeroSize,          // the second record's size is 0
  kLoopingNext,       // the last record's next offset points back to the first
  kPayloadPastEnd,    // the second record's IFIMETRICS offset lies past its record
  kIfiOffsetsPastEnd, // the first record's IFIMETRICS face-name offset lies past the IFIMETRICS
  kNameNotPrintable,  // the second record's name holds a blank
  kWidthsPastEnd,     // the first record's width count is above 256
  kWidthTableCut,     // the first record's 256 widths start 10 bytes before its end
  kKernPastEnd,       // the second record's kerning pairs run past its end
  kRecordSizeShort,   // the second payload's own size (+8) is shorter than its contents
  kTruncated,         // the file ends inside the last record
};
Bytes MakeHostileDataBase(const Bytes& good, HostileDataBase kind);
// A database of count copies of one payload.
Bytes BuildRepeatedFontDataBase(const Bytes& payload, size_t count);

// The stored form of a glyph set: runs of {first code, count}, each code mapped to the glyph
// handle that is the code itself.
struct GlyphRun {
  uint16_t wcLow, count;
};
Bytes BuildStoredGlyphSet(const std::vector<GlyphRun>& runs);

// Writes a file; false on failure.
bool WriteBinaryFile(const std::string& path, const Bytes& bytes);

}  // namespace velq::test
