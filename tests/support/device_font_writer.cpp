// Device-font records, databases and glyph sets for tests.
#include "tests/support/device_font_writer.h"

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/engine/font_objects.h"

namespace velq::test {
namespace {

// Writes little-endian and grows the buffer with zeros when needed, so a write at b.size()
// appends.
void Put32(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Alignment counts from the start of the buffer, so a record is aligned within a larger file only
// if it starts at an aligned offset.
void Align(Bytes& b, size_t to) {
  while (b.size() % to != 0) b.push_back(0);
}
// AFM values are in thousandths of the em. The product is taken in 64 bits and truncated toward
// zero: 278 at 2048 units gives 569.344, so 569.
int Scale(int v, int units) { return static_cast<int>(static_cast<long long>(v) * units / 1000); }

}  // namespace

// at() throws std::out_of_range when the four bytes are not all there.
uint32_t ReadU32(const Bytes& b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b.at(at + i)) << (8 * i);
  return v;
}
void WriteU32(Bytes& b, size_t at, uint32_t v) { Put32(b, at, v); }

std::string UrwAfmPath(const std::string& postScriptName) {
  static const std::map<std::string, std::string> files = {
      {"Helvetica", "NimbusSans-Regular"},
      {"Helvetica-Bold", "NimbusSans-Bold"},
      {"Courier", "NimbusMonoPS-Regular"},
      {"Times-Roman", "NimbusRoman-Regular"},
  };
  // A name outside the table makes at() throw.
  return "/usr/share/fonts/type1/urw-base35/" + files.at(postScriptName) + ".afm";
}

// Reads line by line and picks the field by the first word; other lines are skipped. A file that
// cannot be opened yields the default metrics.
AfmMetrics ReadAfm(const std::string& path) {
  AfmMetrics m;
  std::ifstream in(path);
  std::map<std::string, int> codes;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "FontName") {
      s >> m.fontName;
    } else if (key == "FamilyName") {
      // Takes the rest of the line, since a family name may contain spaces.
      std::getline(s >> std::ws, m.familyName);
    } else if (key == "IsFixedPitch") {
      std::string v;
      s >> v;
      m.fixedPitch = v == "true";
    } else if (key == "FontBBox") {
      s >> m.bboxLeft >> m.bboxBottom >> m.bboxRight >> m.bboxTop;
    } else if (key == "UnderlinePosition") {
      s >> m.underlinePosition;
    } else if (key == "UnderlineThickness") {
      s >> m.underlineThickness;
    } else if (key == "XHeight") {
      s >> m.xHeight;
    } else if (key == "CapHeight") {
      s >> m.capHeight;
    } else if (key == "C") {
      int code = -1, wx = 0;
      std::string name, tok;
      s >> code;
      // The separators come through as words of their own and match neither test, so WX and N are
      // found wherever they stand in the line.
      while (s >> tok) {
        if (tok == "WX") s >> wx;
        if (tok == "N") s >> name;
      }
      // Only printable ASCII is kept; glyphs without a code carry -1 and drop out here.
      if (code >= 32 && code <= 126) {
        m.widths[code] = wx;
        codes[name] = code;
      }
    } else if (key == "KPX") {
      std::string a, b;
      int k = 0;
      s >> a >> b >> k;
      // A pair is kept only if both glyphs got a code above, so the character lines must come
      // before the kerning lines, as they do in AFM files.
      if (codes.count(a) != 0 && codes.count(b) != 0) m.kerns.push_back({codes[a], codes[b], k});
    }
  }
  return m;
}

DeviceFontSpec UrwFontSpec(const std::string& postScriptName, int units) {
  DeviceFontSpec spec;
  spec.name = postScriptName;
  // Widens byte by byte, which is right for ASCII names only.
  spec.faceName = std::u16string(postScriptName.begin(), postScriptName.end());
  spec.metrics = ReadAfm(UrwAfmPath(postScriptName));
  spec.units = units;
  return spec;
}

// Lays out a 92-byte header and then the name, IFIMETRICS, kerning pairs and widths. Each
// section's offset is taken from b.size() just before it is appended and counts from the record's
// start, so the record can be placed anywhere unchanged.
Bytes BuildDeviceFontRecord(const DeviceFontSpec& spec) {
  const AfmMetrics& m = spec.metrics;
  const int u = spec.units;
  Bytes b(92, 0);
  if (spec.tagged) std::memcpy(b.data(), "VQ7R", 4);
  Put32(b, 4, spec.fontSet);
  Put32(b, 36, spec.flags);
  EXTTEXTMETRIC etm{};
  etm.emSize = static_cast<SHORT>(spec.etmFirst);
  etm.emMasterUnits = static_cast<SHORT>(u);
  etm.emKernPairs = static_cast<WORD>(m.kerns.size());
  std::memcpy(b.data() + 40, &etm, sizeof etm);
  // The name.
  Put32(b, 12, static_cast<uint32_t>(b.size()));
  for (char c : spec.name) b.push_back(static_cast<uint8_t>(c));
  b.push_back(0);
  Align(b, 4);
  // The IFIMETRICS with its face name behind it.
  IFIMETRICS ifi{};
  const size_t faceBytes = (spec.faceName.size() + 1) * 2;
  ifi.cjThis = static_cast<ULONG>(sizeof(IFIMETRICS) + faceBytes);
  // Face and family name share the one string that directly follows the structure.
  ifi.dpwszFaceName = sizeof(IFIMETRICS);
  ifi.dpwszFamilyName = sizeof(IFIMETRICS);
  ifi.jWinCharSet = spec.charset;
  ifi.jWinPitchAndFamily = m.fixedPitch ? (FIXED_PITCH | FF_MODERN) : (VARIABLE_PITCH | FF_SWISS);
  ifi.usWinWeight = 400;
  ifi.flInfo = m.fixedPitch ? FM_INFO_CONSTANT_WIDTH : 0;
  ifi.fwdUnitsPerEm = static_cast<FWORD>(u);
  int maxWidth = 0;
  for (int w : m.widths) maxWidth = w > maxWidth ? w : maxWidth;
  ifi.fwdMaxCharInc = static_cast<FWORD>(Scale(maxWidth, u));
  ifi.fwdAveCharWidth = static_cast<FWORD>(Scale(m.widths[static_cast<size_t>('x')], u));
  ifi.fwdUnderscoreSize = static_cast<FWORD>(Scale(m.underlineThickness, u));
  ifi.fwdUnderscorePosition = static_cast<FWORD>(Scale(m.underlinePosition, u));
  ifi.fwdStrikeoutSize = ifi.fwdUnderscoreSize;
  // The halving is done in whole AFM units before scaling.
  ifi.fwdStrikeoutPosition = static_cast<FWORD>(Scale(m.xHeight / 2, u));
  ifi.fwdXHeight = static_cast<FWORD>(Scale(m.xHeight, u));
  ifi.fwdCapHeight = static_cast<FWORD>(Scale(m.capHeight, u));
  ifi.rclFontBox = RECTL{Scale(m.bboxLeft, u), Scale(m.bboxTop, u), Scale(m.bboxRight, u), Scale(m.bboxBottom, u)};
  ifi.chFirstChar = 32;
  ifi.chLastChar = 126;
  ifi.wcFirstChar = 32;
  ifi.wcLastChar = 126;
  ifi.cKerningPairs = static_cast<ULONG>(m.kerns.size());
  Put32(b, 16, static_cast<uint32_t>(b.size()));
  const size_t at = b.size();
  // The zero fill also supplies the face name's terminator, which the copy below leaves out
  // although faceBytes counts it.
  b.resize(at + ifi.cjThis, 0);
  std::memcpy(b.data() + at, &ifi, sizeof ifi);
  std::memcpy(b.data() + at + sizeof ifi, spec.faceName.data(), spec.faceName.size() * 2);
  Align(b, 4);
  // The kerning pairs.
  Put32(b, 20, static_cast<uint32_t>(m.kerns.size()));
  Put32(b, 24, m.kerns.empty() ? 0 : static_cast<uint32_t>(b.size()));
  for (const auto& k : m.kerns) {
    FD_KERNINGPAIR p{static_cast<WCHAR>(k.first), static_cast<WCHAR>(k.second), static_cast<FWORD>(Scale(k.kern, u)), 0};
    const size_t to = b.size();
    b.resize(to + sizeof p);
    std::memcpy(b.data() + to, &p, sizeof p);
  }
  // The widths.
  Put32(b, 28, static_cast<uint32_t>(spec.widthCount));
  Put32(b, 32, spec.widthCount == 0 ? 0 : static_cast<uint32_t>(b.size()));
  // The header keeps widthCount as given, but at most 256 widths are written: 300 leaves a count
  // of 300 over 512 bytes.
  for (int i = 0; i < spec.widthCount && i < 256; ++i) {
    const int v = Scale(m.widths[i], u);
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  }
  // The total size is known only now; no padding follows the widths.
  Put32(b, 8, static_cast<uint32_t>(b.size()));
  return b;
}

// The first record's size field becomes the offset of the second. An odd number of widths leaves
// the length at 2 modulo 4, so it is padded first. The second record's offsets still count from
// its own start.
Bytes BuildPairedDeviceFontRecord(const DeviceFontSpec& first, const DeviceFontSpec& second) {
  Bytes a = BuildDeviceFontRecord(first);
  Align(a, 4);
  const size_t at = a.size();
  Bytes b = BuildDeviceFontRecord(second);
  a.insert(a.end(), b.begin(), b.end());
  Put32(a, 8, static_cast<uint32_t>(at));
  Put32(a, 36, ReadU32(a, 36) | 0x08);
  return a;
}

// After a 20-byte header, each entry has a 296-byte header, with the next entry's offset at 0 and
// the payload size at 4, then the payload. A 100-byte payload at entry 20 starts at 316 and ends
// at 416, where the next entry begins.
Bytes BuildFontDataBase(const std::vector<Bytes>& payloads) {
  Bytes db(20, 0);
  std::memcpy(db.data() + 16, "FONT", 4);
  Put32(db, 12, payloads.empty() ? 0 : 20);
  for (size_t i = 0; i < payloads.size(); ++i) {
    const size_t at = db.size();
    db.resize(at + 296, 0);
    Put32(db, at + 4, static_cast<uint32_t>(payloads[i].size()));
    db.insert(db.end(), payloads[i].begin(), payloads[i].end());
    Align(db, 4);
    // Written after padding, when db.size() is the next entry's offset; 0 ends the chain. The
    // stored payload size leaves the padding out.
    Put32(db, at, i + 1 < payloads.size() ? static_cast<uint32_t>(db.size()) : 0);
  }
  return db;
}

// i must be below the number of entries, as the ending 0 is not checked for.
size_t FontDataBaseRecordOffset(const Bytes& db, size_t i) {
  size_t off = ReadU32(db, 12);
  while (i-- > 0) off = ReadU32(db, off);
  return off;
}

// Damages one thing in a copy of the good file. The file must hold at least two entries, because
// the second is looked up whatever the kind.
Bytes MakeHostileDataBase(const Bytes& good, HostileDataBase kind) {
  Bytes db = good;
  const size_t first = FontDataBaseRecordOffset(db, 0);
  const size_t second = FontDataBaseRecordOffset(db, 1);
  switch (kind) {
    case HostileDataBase::kBadMagic:
      std::memcpy(db.data() + 16, "FONS", 4);
      break;
    case HostileDataBase::kZeroSize:
      Put32(db, second + 4, 0);
      break;
    case HostileDataBase::kLoopingNext: {
      size_t last = first;
      while (ReadU32(db, last) != 0) last = ReadU32(db, last);
      // The last link goes back to the first entry, so following links never reaches 0.
      Put32(db, last, static_cast<uint32_t>(first));
      break;
    }
    case HostileDataBase::kPayloadPastEnd:
      // Places the IFIMETRICS 8 bytes beyond the payload's end.
      Put32(db, second + 296 + kRecIfi, ReadU32(db, second + 4) + 8);
      break;
    case HostileDataBase::kIfiOffsetsPastEnd: {
      const size_t ifi = first + 296 + ReadU32(db, first + 296 + kRecIfi);
      // The structure's first field is its own size, so the face name is put 2 bytes past that.
      Put32(db, ifi + offsetof(IFIMETRICS, dpwszFaceName), ReadU32(db, ifi) + 2);
      break;
    }
    case HostileDataBase::kNameNotPrintable:
      db[second + 296 + ReadU32(db, second + 296 + kRecName) + 1] = ' ';
      break;
    case HostileDataBase::kWidthsPastEnd:
      Put32(db, first + 296 + kRecWidthCount, 257);
      break;
    case HostileDataBase::kWidthTableCut:
      // Leaves 10 bytes before the payload's end, room for five widths.
      Put32(db, first + 296 + kRecWidthOffset, ReadU32(db, first + 4) - 10);
      break;
    case HostileDataBase::kKernPastEnd:
      // A pair takes 8 bytes, so this count alone would fill the payload: 800 bytes give 100
      // pairs, with no room for the header before them.
      Put32(db, second + 296 + kRecKernCount, ReadU32(db, second + 4) / 8);
      break;
    case HostileDataBase::kRecordSizeShort:
      // Ends the record 100 bytes into its width table, after 50 widths.
      Put32(db, second + 296 + 8, ReadU32(db, second + 296 + kRecWidthOffset) + 100);
      break;
    case HostileDataBase::kTruncated: {
      size_t last = first;
      while (ReadU32(db, last) != 0) last = ReadU32(db, last);
      // Half of the last payload remains while its entry still states the full size.
      db.resize(last + 296 + ReadU32(db, last + 4) / 2);
      break;
    }
  }
  return db;
}

// Gives the same layout as BuildFontDataBase, but sizes the buffer once for all copies. With a
// 101-byte payload, 397 is rounded up to a stride of 400.
Bytes BuildRepeatedFontDataBase(const Bytes& payload, size_t count) {
  Bytes db(20, 0);
  std::memcpy(db.data() + 16, "FONT", 4);
  Put32(db, 12, count == 0 ? 0 : 20);
  size_t stride = 296 + payload.size();
  stride = (stride + 3) & ~size_t{3};
  db.resize(20 + stride * count, 0);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 20 + stride * i;
    Put32(db, at, i + 1 < count ? static_cast<uint32_t>(at + stride) : 0);
    Put32(db, at + 4, static_cast<uint32_t>(payload.size()));
    std::memcpy(db.data() + at + 296, payload.data(), payload.size());
  }
  return db;
}

// Writes a 16-byte header, 8 bytes per run and then a 32-bit value per glyph. One run of 3 from
// code 32 takes 16 + 8 + 12 = 36 bytes.
Bytes BuildStoredGlyphSet(const std::vector<GlyphRun>& runs) {
  Bytes b(16, 0);
  uint32_t total = 0;
  for (const auto& r : runs) total += r.count;
  Put32(b, 4, 0);
  Put32(b, 8, total);
  Put32(b, 12, static_cast<uint32_t>(runs.size()));
  for (const auto& r : runs) {
    const size_t at = b.size();
    b.resize(at + 8, 0);
    b[at] = static_cast<uint8_t>(r.wcLow);
    b[at + 1] = static_cast<uint8_t>(r.wcLow >> 8);
    b[at + 2] = static_cast<uint8_t>(r.count);
    b[at + 3] = static_cast<uint8_t>(r.count >> 8);
  }
  for (const auto& r : runs) {
    // Each glyph's value is its own character code, in run order.
    for (uint16_t i = 0; i < r.count; ++i) Put32(b, b.size(), static_cast<uint32_t>(r.wcLow + i));
  }
  Put32(b, 0, static_cast<uint32_t>(b.size()));
  return b;
}

bool WriteBinaryFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open also gives false, since the write then does nothing and the stream stays failed.
  return static_cast<bool>(out);
}

}  // namespace velq::test
