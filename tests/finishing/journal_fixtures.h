// The two reference journals F1 and F2 as bytes written out here, and the
// builder calls that must reproduce them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/journal_builder.h"

namespace velq::test {

// Bytes from a hex string ("01 06 00 ..."); blanks are ignored.
inline std::vector<uint8_t> HexBytes(const std::string& hex) {
  std::vector<uint8_t> out;
  int nibbles = 0, value = 0;
  for (char c : hex) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else continue;
    value = value * 16 + v;
    if (++nibbles == 2) {
      out.push_back(static_cast<uint8_t>(value));
      nibbles = value = 0;
    }
  }
  return out;
}

// The shared record 1 (251 bytes): header, names "" "P" "X" "X" "D", and the 220-byte DEVMODE
// "QN-410", spec version 0x401, dmSize 220, dmFields 0x601103, portrait, A4, one copy, simplex,
// the player's mark at 180 and 184, everything else 0.
inline std::vector<uint8_t> FixtureDocHead() {
  std::vector<uint8_t> b = HexBytes("01 06 00 02 03 00 00 00 00 02 00 02 00 02 00 02 00 dc 00 00 00 00 00"
                                    "50 00 58 00 58 00 44 00");
  std::vector<uint8_t> dm(220, 0);
  const struct {
    size_t at;
    const char* hex;
  } set[] = {{0, "51 00 4e 00 2d 00 34 00 31 00 30 00"}, {64, "01 04"}, {68, "dc 00"}, {72, "03 11 60 00"},
             {76, "01 00"}, {78, "09 00"}, {86, "01 00"}, {94, "01 00"}, {180, "51 56 5a 20"}, {184, "44 53 50 4c"}};
  for (const auto& s : set) {
    const auto bytes = HexBytes(s.hex);
    std::copy(bytes.begin(), bytes.end(), dm.begin() + static_cast<std::ptrdiff_t>(s.at));
  }
  b.insert(b.end(), dm.begin(), dm.end());
  return b;
}

inline std::vector<uint8_t> FixtureJobFinish() {
  std::vector<uint8_t> b = HexBytes("04 00 00 00 00");
  b.insert(b.end(), 24, 0);
  const auto rest = HexBytes(
      "02 00 00 00 00 00 00 00 00 02 00 00 00 00 00 5a 00 0e 01 01 00 00 00 03 00 02 00 01 00 01 00 00 00 00 00 00"
      "00 00 11 00 64 00 00 00 01 01 00 00 40 02");
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

inline std::vector<uint8_t> PageEntryBytes(const std::string& head, const std::string& tail) {
  std::vector<uint8_t> b = HexBytes(head);
  b.insert(b.end(), 17, 0);
  const auto t = HexBytes(tail);
  b.insert(b.end(), t.begin(), t.end());
  return b;
}

// F1: one empty page (388 bytes).
inline std::vector<uint8_t> FixtureF1() {
  std::vector<uint8_t> f = FixtureDocHead();
  f.push_back(0x05);
  const auto entry = PageEntryBytes("03 01 00 01 00 00 00 03", "fb 00 00 00 09 00 01 00");
  f.insert(f.end(), entry.begin(), entry.end());
  const auto jf = FixtureJobFinish();
  f.insert(f.end(), jf.begin(), jf.end());
  const auto trailer = HexBytes("4a 46 44 53 01 00 00 00 1d 01 00 00 fc 00 00 00 00 00 00 00 84 01 00 00");
  f.insert(f.end(), trailer.begin(), trailer.end());
  return f;
}

// F2: one filled rectangle (418 bytes).
inline std::vector<uint8_t> FixtureF2() {
  std::vector<uint8_t> f = FixtureDocHead();
  const auto page = HexBytes("1e 02 0d 0d 00 00 00 00 ff 00 00 80 01 00 00 0b 00 00 00 11 0b 1a 64 64 64 00 00 64 9c 00 05");
  f.insert(f.end(), page.begin(), page.end());
  const auto entry = PageEntryBytes("03 01 00 1f 00 00 00 03", "fb 00 00 00 09 00 01 00");
  f.insert(f.end(), entry.begin(), entry.end());
  const auto jf = FixtureJobFinish();
  f.insert(f.end(), jf.begin(), jf.end());
  const auto trailer = HexBytes("4a 46 44 53 01 00 00 00 3b 01 00 00 1a 01 00 00 00 00 00 00 a2 01 00 00");
  f.insert(f.end(), trailer.begin(), trailer.end());
  return f;
}

// The builder's F1 and F2, from their values.
inline JournalBuilder& BuildF1(JournalBuilder& b) {
  b.BeginPage(9, 1);
  b.EndPage();
  return b;
}

inline JPathRecord F2Rectangle() {
  JPathRecord rec;
  rec.flags = 2;
  rec.mix = 0x0d0d;
  rec.brush = 0x800000FF;
  rec.fillMode = 1;
  rec.path.encoded = HexBytes("11 0b 1a 64 64 64 00 00 64 9c 00");
  return rec;
}

inline JournalBuilder& BuildF2(JournalBuilder& b) {
  b.BeginPage(9, 1);
  b.Path(F2Rectangle());
  b.EndPage();
  return b;
}

}  // namespace velq::test
