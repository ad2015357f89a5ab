// The TrueType reader's name table: every record's string within the table's storage, and the
// choice of the record that gives a name.
#include "platform/engine/internal/truetype_parts.h"

namespace velq::plat::tt {

using namespace detail;

namespace {

// Checks a face's name table and picks the text for a given name id. CheckNames refuses a face
// when a record's string leaves the table or when name 1 yields no text. Face::Name walks the same
// records, ranks those with the asked id and decodes the best one to UTF-16. RecordAt does no
// range check of its own, so both callers first make sure that the whole record array lies within
// the table.
constexpr uint16_t kPlatformUnicode = 0, kPlatformMac = 1, kPlatformMicrosoft = 3;

struct NameRecord {
  uint16_t platform, encoding, language, id, length, offset;
};

NameRecord RecordAt(const View& v, uint32_t i) {
  const uint8_t* r = v.p + 6 + 12 * uint64_t(i);
  return NameRecord{U16(r), U16(r + 2), U16(r + 4), U16(r + 6), U16(r + 8), U16(r + 10)};
}

// Lower is better; -1 for records that give no usable text.
int Rank(const NameRecord& r) {
  // Microsoft encodings 0, 1 and 10 all hold UTF-16 text; US English (0x409) beats the other
  // languages.
  if (r.platform == kPlatformMicrosoft && (r.encoding == 1 || r.encoding == 0 || r.encoding == 10))
    return r.language == 0x409 ? 0 : 1;
  if (r.platform == kPlatformUnicode) return 2;
  if (r.platform == kPlatformMac && r.encoding == 0) return 3;
  return -1;
}

}  // namespace

namespace detail {

Fault CheckNames(const Face& face) {
  const View v = ViewOf(face, face.name);
  if (!v.Has(0, 6)) return Fault::BadName;
  const uint16_t count = U16(v.p + 2);
  const uint16_t storage = U16(v.p + 4);
  if (!v.Has(6, 12 * uint64_t(count)) || storage > v.n) return Fault::BadName;
  for (uint32_t i = 0; i < count; ++i) {
    const NameRecord r = RecordAt(v, i);
    if (!v.Has(uint64_t(storage) + r.offset, r.length)) return Fault::BadName;
  }
  return face.Name(1).empty() ? Fault::BadName : Fault::None;
}

}  // namespace detail

std::u16string Face::Name(uint16_t nameId) const {
  const View v = ViewOf(*this, name);
  if (!v.Has(0, 6)) return {};
  const uint16_t count = U16(v.p + 2);
  const uint16_t storage = U16(v.p + 4);
  if (!v.Has(6, 12 * uint64_t(count))) return {};
  int best = -1;
  NameRecord chosen{};
  for (uint32_t i = 0; i < count; ++i) {
    const NameRecord r = RecordAt(v, i);
    const int rank = r.id == nameId ? Rank(r) : -1;
    if (rank < 0 || !v.Has(uint64_t(storage) + r.offset, r.length)) continue;
    // The strict comparison keeps the earliest of equal ranks: ranks 1, 0, 0 choose the second
    // record.
    if (best < 0 || rank < best) {
      best = rank;
      chosen = r;
    }
  }
  if (best < 0) return {};
  const uint8_t* s = v.p + storage + chosen.offset;
  std::u16string out;
  if (chosen.platform == kPlatformMac) {
    for (uint32_t i = 0; i < chosen.length; ++i) out.push_back(s[i] < 0x80 ? char16_t(s[i]) : u'?');
  } else {
    // Units are big-endian pairs, and an odd last byte is dropped: a length of 5 gives two units.
    for (uint32_t i = 0; i + 1 < chosen.length; i += 2) out.push_back(char16_t(U16(s + i)));
  }
  while (!out.empty() && out.back() == 0) out.pop_back();
  return out;
}

}  // namespace velq::plat::tt
