// libFuzzer target over the TrueType reader and the IFIMETRICS builder: any input either fails
// with a fault or gives faces whose every accessor stays within the input, and whose IFIMETRICS
// names lie within the record.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/engine/internal/ifimetrics_build.h"
#include "platform/engine/internal/truetype.h"

using namespace velq::plat::tt;

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

void CheckString(const IFIMETRICS* ifi, PTRDIFF32 at) {
  Require(at >= static_cast<PTRDIFF32>(sizeof(IFIMETRICS)) && static_cast<ULONG>(at) < ifi->cjThis);
  const auto* base = reinterpret_cast<const uint8_t*>(ifi);
  for (ULONG i = static_cast<ULONG>(at);; i += 2) {
    Require(i + 2 <= ifi->cjThis);
    if (base[i] == 0 && base[i + 1] == 0) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Bytes file{data, size};
  std::vector<uint32_t> offsets;
  if (ReadFaceOffsets(file, offsets) != Fault::None) return 0;
  for (uint32_t index = 0; index < offsets.size() && index < 4; ++index) {
    Face face;
    if (ReadFace(file, index, face) != Fault::None) continue;
    for (uint16_t id = 0; id < 8; ++id) (void)face.Name(id);
    for (uint32_t c = 0; c < 0x300; ++c) Require(face.GlyphOf(c) < face.numGlyphs);
    for (uint32_t c : {0x20AC, 0xF041, 0xFFFF, 0x1F600}) Require(face.GlyphOf(c) < face.numGlyphs);
    const uint32_t glyphs = face.numGlyphs < 512 ? face.numGlyphs : 512;
    for (uint32_t g = 0; g < glyphs; ++g) {
      (void)face.AdvanceOf(uint16_t(g));
      (void)face.LeftBearingOf(uint16_t(g));
      uint64_t at = 0, length = 0;
      face.GlyphExtent(uint16_t(g), at, length);
      Require(InRange(size, at, length));
      if (length) {
        volatile uint8_t last = data[at + length - 1];  // the sanitizer sees the read
        (void)last;
      }
    }
    const IfiBlock ifi = BuildIfiMetrics(face);
    const IFIMETRICS* m = ifi.get();
    Require(m->cjThis == ifi.bytes());
    CheckString(m, m->dpwszFamilyName);
    CheckString(m, m->dpwszStyleName);
    CheckString(m, m->dpwszFaceName);
    CheckString(m, m->dpwszUniqueName);
    Require(m->dpCharSets >= static_cast<PTRDIFF32>(sizeof(IFIMETRICS)));
  }
  return 0;
}
