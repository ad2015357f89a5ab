/*
 * Turns one good DEVMODE into a seeded stream of broken ones. Each Next() starts again from the
 * good bytes, applies one to four mutations through Mutate(), then reads dmSize and dmDriverExtra
 * back and makes the buffer match them. Resize() declares the sizes and sets the length together,
 * while PutInt() and PutShort() drop a write that does not fit, so mutations can follow one
 * another even after a cut. The random choices come from one generator, so a case is repeated with
 * the same seed, the same good bytes and the same number of calls.
 */
#include "tests/support/devmode_corruptor.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "model/devmode.h"

namespace velq::test {
namespace {

using velq::model::FieldInfo;
using velq::model::FieldKind;
using velq::model::kLayout;

constexpr size_t kHeaderBytes = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);

bool IsString(const FieldInfo& f) {
  return f.kind == FieldKind::WChars || f.kind == FieldKind::Path || f.kind == FieldKind::Chars ||
         f.kind == FieldKind::CharRun;
}

// Fields of the stored part (public and document) by kind.
std::vector<const FieldInfo*> StoredFields(bool strings) {
  std::vector<const FieldInfo*> out;
  // Non-string fields of other widths are left out because kOptions writes a field with PutShort()
  // or PutInt() only.
  for (const FieldInfo& f : kLayout)
    if (f.offset < kLayout.offsetPS && IsString(f) == strings && (strings || f.width == 4 || f.width == 2))
      out.push_back(&f);
  return out;
}

enum Mutation {
  kTruncate,
  kSizes,
  kOldLayout,
  kMarkers,
  kHeader,
  kOptions,
  kStrings,
  kPublic,
  kForeign,
  kBytes,
  kMutationCount
};
// Indexed by Mutation, so the order must match the enum; an entry left out would be a null pointer
// that Mutate() appends to description_.
const char* const kNames[kMutationCount] = {"truncate", "sizes",   "old-layout", "markers", "header",
                                            "options",  "strings", "public",     "foreign", "bytes"};

}  // namespace

// An empty vector still gets one byte, so get() is not null while size() reports 0.
DevmodeBuffer::DevmodeBuffer(const std::vector<BYTE>& bytes)
    : bytes_(new BYTE[std::max<size_t>(bytes.size(), 1)]), size_(bytes.size()) {
  if (!bytes.empty()) std::memcpy(bytes_.get(), bytes.data(), bytes.size());
}

DevmodeCorruptor::DevmodeCorruptor(uint32_t seed, std::vector<BYTE> good) : random_(seed), good_(std::move(good)) {}

// About seven draws in ten take a listed edge value, the others a random 32-bit word. Callers that
// narrow the result to SHORT keep the low 16 bits: 65535 becomes -1 and 65536 becomes 0.
INT DevmodeCorruptor::HostileInt() {
  static constexpr INT kValues[] = {INT_MIN, INT_MIN + 1, -65536, -32769, -32768, -2,    -1,    0,      1,
                                    2,       3,           7,      24,     255,    256,   267,   999,    1000,
                                    2396,    3160,        4252,   32767,  32768,  65535, 65536, INT_MAX};
  if (Chance(70)) return kValues[Below(sizeof(kValues) / sizeof(kValues[0]))];
  return static_cast<INT>(random_());
}

void DevmodeCorruptor::PutInt(std::vector<BYTE>& b, size_t offset, INT value) {
  if (offset + sizeof value <= b.size()) std::memcpy(b.data() + offset, &value, sizeof value);
}

void DevmodeCorruptor::PutShort(std::vector<BYTE>& b, size_t offset, SHORT value) {
  if (offset + sizeof value <= b.size()) std::memcpy(b.data() + offset, &value, sizeof value);
}

// Declares the sizes and makes the buffer exactly that long (never shorter than the header).
void DevmodeCorruptor::Resize(std::vector<BYTE>& b, size_t publicSize, size_t extra) {
  // Clamped before the length is computed, because each size is stored in a 16-bit field: 65536
  // would be declared as 0 and the buffer would not match.
  publicSize = std::min<size_t>(publicSize, 0xFFFF);
  extra = std::min<size_t>(extra, 0xFFFF);
  const size_t old = b.size();
  // The minimum keeps room for the two size fields written below: sizes 0 and 1 give a 72-byte
  // buffer that declares 1.
  b.resize(std::max(publicSize + extra, kHeaderBytes));
  // New bytes are zeros or a repeated random word, with a few random bytes in them.
  if (b.size() > old && Chance(50)) {
    const uint32_t word = static_cast<uint32_t>(random_());
    for (size_t i = old; i < b.size(); ++i) b[i] = static_cast<BYTE>(word >> (8 * (i % 4)));
  }
  for (uint32_t n = b.size() > old ? 1 + Below(16) : 0; n > 0; --n)
    b[old + Below(static_cast<uint32_t>(b.size() - old))] = static_cast<BYTE>(random_());
  PutShort(b, offsetof(DEVMODEW, dmSize), static_cast<SHORT>(static_cast<WORD>(publicSize)));
  PutShort(b, offsetof(DEVMODEW, dmDriverExtra), static_cast<SHORT>(static_cast<WORD>(extra)));
}

void DevmodeCorruptor::Mutate(std::vector<BYTE>& b) {
  const Mutation m = static_cast<Mutation>(Below(kMutationCount));
  description_ += kNames[m];
  description_ += ' ';
  switch (m) {
    case kTruncate: {
      const size_t size = Below(static_cast<uint32_t>(b.size() + 1));
      // Up to 220 bytes count as the public part and the remainder as extra: a cut to 1000
      // declares 220 and 780, a cut to 100 declares 100 and 0.
      if (size <= 220)
        Resize(b, size, 0);
      else
        Resize(b, 220, size - 220);
      break;
    }
    case kSizes: {
      static constexpr size_t kPublic[] = {0, 1, 68, 72, 75, 76, 80, 100, 102, 156, 166, 188, 219, 220, 221, 300};
      static constexpr size_t kExtra[] = {0, 1, 120, 2163, 2175, 2176, 2177, 2296, 3000, 4032, 65535};
      const size_t p = Chance(80) ? kPublic[Below(sizeof kPublic / sizeof kPublic[0])] : Below(0x10000);
      const size_t e = Chance(80) ? kExtra[Below(sizeof kExtra / sizeof kExtra[0])] : Below(0x10000);
      Resize(b, p, e);
      break;
    }
    case kOldLayout:
      PutShort(b, offsetof(DEVMODEW, dmSpecVersion), 0x30A);
      // The total returns to the good length, but the border between the parts moves to 100 while
      // the bytes stay in place. good_ must hold at least 100 bytes for the subtraction.
      Resize(b, 100, good_.size() - 100);
      break;
    case kMarkers:
      for (const char* name : {"iDevModeCheck1", "iDevModeCheck2", "iDevModeCheck3"}) {
        const FieldInfo* f = kLayout.Find(name);
        // The digit at index 13 picks the right value. Of 100 draws about 30 keep it, 35 are one
        // too high and 35 are hostile, so partly right sets occur too.
        const INT good = name[13] == '1' ? 111 : name[13] == '2' ? 222 : 333;
        PutInt(b, f->offset, Chance(30) ? good : Chance(50) ? good + 1 : HostileInt());
      }
      break;
    case kHeader:
      for (const char* name : {"iVersion", "iPrinterIndex", "iPublicDevmodeSize", "iPrivateDevmodeSize",
                               "iCompleteDevmodeSize", "iNumberOfAddOns", "iOffsetPS", "iOffsetSS"}) {
        // Keep the three fields the take-over compares most of the time.
        const bool compared = std::strcmp(name, "iVersion") == 0 || std::strcmp(name, "iPrinterIndex") == 0 ||
                              std::strcmp(name, "iPrivateDevmodeSize") == 0;
        // A compared field is left alone four times in five, so all three stay intact in about
        // half of the runs (0.8 * 0.8 * 0.8 = 0.51).
        if (compared ? Chance(20) : Chance(70)) PutInt(b, kLayout.Find(name)->offset, HostileInt());
      }
      if (Chance(20)) PutShort(b, offsetof(DEVMODEW, dmSpecVersion), static_cast<SHORT>(HostileInt()));
      if (Chance(20)) PutShort(b, offsetof(DEVMODEW, dmDriverVersion), static_cast<SHORT>(HostileInt()));
      break;
    case kOptions: {
      static const std::vector<const FieldInfo*> fields = StoredFields(false);
      for (uint32_t n = 1 + Below(12); n > 0; --n) {
        const FieldInfo* f = fields[Below(static_cast<uint32_t>(fields.size()))];
        // A skipped pick still uses up a turn, so this mutation may change nothing.
        if (f->offset < 220) continue;  // public fields: kPublic
        if (f->width == 2)
          PutShort(b, f->offset, static_cast<SHORT>(HostileInt()));
        else
          PutInt(b, f->offset, HostileInt());
      }
      break;
    }
    case kStrings: {
      static const std::vector<const FieldInfo*> fields = StoredFields(true);
      for (uint32_t n = 1 + Below(4); n > 0; --n) {
        const FieldInfo* f = fields[Below(static_cast<uint32_t>(fields.size()))];
        // Letters fill the field to its last byte, so 16-bit strings lose their terminator too.
        for (size_t i = f->offset; i < size_t{f->offset} + f->width && i < b.size(); ++i)
          b[i] = static_cast<BYTE>('A' + Below(26));
      }
      break;
    }
    case kPublic: {
      PutInt(b, offsetof(DEVMODEW, dmFields), Chance(50) ? HostileInt() : static_cast<INT>(random_()));
      for (size_t offset = offsetof(DEVMODEW, dmOrientation); offset <= offsetof(DEVMODEW, dmCollate); offset += 2)
        if (Chance(40)) PutShort(b, offset, static_cast<SHORT>(HostileInt()));
      if (Chance(40))
        for (size_t i = offsetof(DEVMODEW, dmFormName); i < offsetof(DEVMODEW, dmLogPixels) && i < b.size(); ++i)
          b[i] = static_cast<BYTE>(Chance(50) ? 'A' + Below(26) : 0);
      break;
    }
    case kForeign: {
      const size_t extra = Below(4000);
      Resize(b, 220, extra);
      // Only whole 32-bit words are written: when extra is not a multiple of 4, the last one to
      // three bytes keep what Resize() left.
      for (size_t i = 220; i + 4 <= b.size(); i += 4) PutInt(b, i, static_cast<INT>(random_()));
      break;
    }
    case kBytes:
      for (uint32_t n = 1 + Below(32); n > 0; --n)
        b[Below(static_cast<uint32_t>(b.size()))] ^= static_cast<BYTE>(1u << Below(8));
      break;
    // Below(kMutationCount) stays under this value; the case only completes the switch.
    case kMutationCount:
      break;
  }
}

DevmodeBuffer DevmodeCorruptor::Next() {
  description_.clear();
  std::vector<BYTE> b = good_;
  for (uint32_t n = 1 + Below(4); n > 0; --n) Mutate(b);
  // Flipped bytes may have changed the declared sizes: the buffer follows them.
  WORD publicSize = 0, extra = 0;
  // Both reads need 72 bytes: Resize() keeps that minimum, and the good DEVMODE must bring it.
  std::memcpy(&publicSize, b.data() + offsetof(DEVMODEW, dmSize), sizeof publicSize);
  std::memcpy(&extra, b.data() + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
  Resize(b, publicSize, extra);
  return DevmodeBuffer(b);
}

}  // namespace velq::test
