// libFuzzer target over the TrueType road of the downloads: the parse of a font file (plain, or
// the member of a collection named "Velq Crafted") and the walk that sends each glyph's data,
// components first. Any input either fails the parse with nothing left allocated, or gives
// information whose directory, glyf strings and cmap stay within what was copied, and a walk that
// hands out each glyph's data once, inside the copy of glyf, and never a glyph the font lacks.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pscore/pool/core_pool.h"
#include "pscore/text/bit_set.h"
#include "pscore/text/glyf_walk.h"
#include "pscore/text/truetype_info.h"

using namespace velq::pscore;

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

constexpr char16_t kFace[] = u"Velq Crafted";
constexpr DWORD kMostGlyphs = 1024;

struct Seen {
  const TrueTypeInfo* info;
  std::vector<uint8_t> sent;
  DWORD refuse;  // a glyph whose send fails, as a full output would
};

BOOL Send(void* context, DWORD glyph, const BYTE* data, DWORD length) {
  auto& s = *static_cast<Seen*>(context);
  const TrueTypeInfo& i = *s.info;
  Require(glyph < i.cGlyphs && s.sent[glyph] == 0 && length > 0);
  const BYTE* glyf = i.lpTables[i.iGlyf];
  Require(data >= glyf && data + length <= glyf + i.cbTables[i.iGlyf]);
  DWORD string = 0, offset = 0;
  Require(GlyfStringOf(&i, glyph, &string, &offset));
  Require(string < i.cGlyfStrings && i.lpGlyfStarts[string] + offset + length <= i.lpGlyfStarts[string + 1]);
  volatile BYTE last = data[length - 1];  // the sanitizer sees the read
  (void)last;
  if (glyph == s.refuse) return FALSE;
  s.sent[glyph] = 1;
  return TRUE;
}

void CheckInfo(const TrueTypeInfo& i) {
  Require(i.fParsed && i.cTablesSent <= i.cTables && i.cTables <= kMaxTrueTypeTables);
  Require(i.cbDirectory == 12u + 16u * static_cast<DWORD>(i.cTablesSent));
  Require(i.iGlyf >= 0 && i.iLoca >= 0 && i.iHead >= 0 && i.iMaxp >= 0 && i.cGlyphs > 0);
  Require(i.wUnitsPerEm >= 16 && i.cGlyfStrings > 0 && i.lpGlyfStarts[0] == 0);
  for (DWORD k = 0; k < i.cGlyfStrings; ++k) {
    Require(i.lpGlyfStarts[k] < i.lpGlyfStarts[k + 1] && i.lpGlyfStarts[k + 1] - i.lpGlyfStarts[k] <= kMaxGlyphString);
  }
  Require(i.lpGlyfStarts[i.cGlyfStrings] == ((i.cbTables[i.iGlyf] + 3) & ~DWORD{3}));
  for (DWORD g = 0; g < i.cGlyphs; ++g) Require(i.lpLoca[g] <= i.lpLoca[g + 1] && i.lpLoca[g + 1] <= i.cbTables[i.iGlyf]);
  for (DWORD c = 0; c < 0x10000; c += (c < 0x300 ? 1 : 97)) (void)CmapGlyph(&i, static_cast<WCHAR>(c));
  (void)CmapGlyph(&i, 0xFFFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool pool = (CoreHeapInit(), true);
  (void)pool;
  TrueTypeInfo info;
  if (!ParseTrueTypeBytes(data, size, reinterpret_cast<const WCHAR*>(kFace), 0, &info)) {
    Require(info.lpDirectory == nullptr && info.cTables == 0 && info.lpLoca == nullptr && !info.fParsed);
    return 0;
  }
  CheckInfo(info);
  const DWORD glyphs = info.cGlyphs < kMostGlyphs ? info.cGlyphs : kMostGlyphs;
  Seen seen{&info, std::vector<uint8_t>(info.cGlyphs), size > 0 ? data[0] : 0xFFFFFFFFu};
  for (DWORD g = 0; g < glyphs; ++g) {
    const BOOL ok = WalkGlyf(&info, g, &seen, &Send);
    Require(ok == TestBit(info.lpSentGlyfs, g));
    Require(ok != TestBit(info.lpFailedGlyfs, g));
    Require(WalkGlyf(&info, g, &seen, &Send) == ok);  // nothing is sent twice, nor tried again
  }
  for (DWORD past : {info.cGlyphs, info.cGlyphs + 1, 0xFFFFFFFFu}) Require(!WalkGlyf(&info, past, &seen, &Send));
  ClearTrueTypeInfo(&info);
  return 0;
}
