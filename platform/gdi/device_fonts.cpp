// The device fonts of a PDEV: DrvQueryFont for each of the DEVINFO's cFonts, DrvQueryFontTree for
// the glyph set and the kerning pairs. The driver's answers are checked before they are used; a
// font whose answers do not hold together is left out.
#include <algorithm>
#include <cstring>

#include "platform/gdi/internal/text_font.h"

namespace velq::plat::gdi {

namespace {

// These caps bound the loops and allocations whose sizes come from the driver's numbers.
constexpr ULONG kMaxDeviceFonts = 4096;
constexpr ULONG kMaxIfiBytes = 1u << 20;
constexpr ULONG kMaxRuns = 0x10000;
constexpr ULONG kMaxKernPairs = 0x10000;

// The string at an offset of the record: inside it, aligned, and ended inside it.
bool IfiString(const std::vector<ULONG>& words, ULONG cj, PTRDIFF32 at, std::u16string* out) {
  // The offset is signed: a negative one fails the first test, before the cast to ULONG could turn
  // it into a large positive value.
  if (at < static_cast<PTRDIFF32>(sizeof(IFIMETRICS)) || static_cast<ULONG>(at) >= cj || (at & 1)) return false;
  const auto* base = reinterpret_cast<const BYTE*>(words.data());
  // The whole characters left in the record, terminator included: with cj 300 and an offset of
  // 280, 20 bytes remain, so 10 characters, and the string can have at most 9.
  const size_t max = (cj - static_cast<ULONG>(at)) / sizeof(WCHAR);
  const auto* s = reinterpret_cast<const WCHAR*>(base + at);
  size_t n = 0;
  while (n < max && s[n]) ++n;
  if (n == max) return false;
  out->assign(s, n);
  return true;
}

// The character sets of the record: its dpCharSets list (ended by DEFAULT_CHARSET inside the
// record), else jWinCharSet.
bool IfiCharsets(const std::vector<ULONG>& words, ULONG cj, std::vector<BYTE>* out) {
  const IFIMETRICS* ifi = reinterpret_cast<const IFIMETRICS*>(words.data());
  out->clear();
  if (ifi->dpCharSets == 0) {
    out->push_back(ifi->jWinCharSet);
    return true;
  }
  if (ifi->dpCharSets < static_cast<PTRDIFF32>(sizeof(IFIMETRICS)) || static_cast<ULONG>(ifi->dpCharSets) >= cj)
    return false;
  const auto* base = reinterpret_cast<const BYTE*>(words.data());
  for (ULONG at = static_cast<ULONG>(ifi->dpCharSets); at < cj; ++at) {
    if (base[at] == DEFAULT_CHARSET) {
      // A list that holds only its terminator falls back to jWinCharSet, so success never gives an
      // empty list.
      if (out->empty()) out->push_back(ifi->jWinCharSet);
      return true;
    }
    out->push_back(base[at]);
  }
  return false;
}

bool GlyphSetSound(const FD_GLYPHSET* set) {
  if (!set || set->cRuns > kMaxRuns) return false;
  // Computed in 64 bits so that it cannot wrap. The size is compared before the loop, so the runs
  // read there lie within the size the set declares.
  const uint64_t need = offsetof(FD_GLYPHSET, awcrun) + uint64_t{sizeof(WCRUN)} * set->cRuns;
  if (set->cjThis < need) return false;
  for (ULONG r = 0; r < set->cRuns; ++r)
    if (uint64_t{set->awcrun[r].wcLow} + set->awcrun[r].cGlyphs > 0x10000) return false;
  return true;
}

// Returns false as soon as an answer does not hold, with out possibly half filled; the caller then
// drops the face. The caller has already made sure that DrvQueryFont exists.
bool DescribeDeviceFont(DeviceContext& dc, ULONG iFace, DeviceFace* out) {
  const auto query = dc.driver->Fn<PFN_DrvQueryFont>(INDEX_DrvQueryFont);
  const auto tree = dc.driver->Fn<PFN_DrvQueryFontTree>(INDEX_DrvQueryFontTree);
  ULONG_PTR id = 0;
  const IFIMETRICS* ifi = query(dc.pdev.dhpdev, 0, iFace, &id);
  if (!ifi || ifi->cjThis < sizeof(IFIMETRICS) || ifi->cjThis > kMaxIfiBytes || ifi->fwdUnitsPerEm <= 0) return false;
  const ULONG cj = ifi->cjThis;
  out->iFace = iFace;
  // Rounded up to whole ULONGs, which also aligns the copy for IFIMETRICS: 301 bytes take 76
  // words, 304 bytes, the last three zero.
  out->ifi.assign((cj + sizeof(ULONG) - 1) / sizeof(ULONG), 0);
  std::memcpy(out->ifi.data(), ifi, cj);
  const IFIMETRICS* copy = out->Ifi();
  FontFaceKeys& k = out->keys;
  // Only the family name is required. A missing full name takes the family's, and a missing style
  // becomes empty.
  if (!IfiString(out->ifi, cj, copy->dpwszFamilyName, &k.family) || k.family.empty()) return false;
  if (!IfiString(out->ifi, cj, copy->dpwszFaceName, &k.fullName)) k.fullName = k.family;
  if (!IfiString(out->ifi, cj, copy->dpwszStyleName, &k.style)) k.style.clear();
  if (!IfiCharsets(out->ifi, cj, &k.charsets)) return false;
  k.faceIndex = iFace;
  k.weight = copy->usWinWeight ? copy->usWinWeight : FW_NORMAL;
  k.italic = (copy->fsSelection & FM_SEL_ITALIC) != 0;
  k.pitchAndFamily = copy->jWinPitchAndFamily;
  out->enumerate = (copy->flInfo & FM_INFO_DO_NOT_ENUMERATE) == 0;

  if (!tree) return false;
  auto* set = static_cast<FD_GLYPHSET*>(tree(dc.pdev.dhpdev, 0, iFace, QFT_GLYPHSET, &id));
  if (!GlyphSetSound(set)) return false;
  // Unlike the metrics, the glyph set is not copied: the face keeps the driver's pointer, and
  // DeviceGlyphOf and DeviceHandleKnown read through it.
  out->glyphs = set;
  if (copy->cKerningPairs > 0) {
    const auto* pairs = static_cast<const FD_KERNINGPAIR*>(tree(dc.pdev.dhpdev, 0, iFace, QFT_KERNPAIRS, &id));
    const ULONG n = std::min<ULONG>(copy->cKerningPairs, kMaxKernPairs);
    // The pairs end at the declared count or at a pair with both characters 0, whichever comes
    // first. No table at all just means no kerning.
    for (ULONG i = 0; pairs && i < n && (pairs[i].wcFirst || pairs[i].wcSecond); ++i) out->kerns.push_back(pairs[i]);
  }
  return true;
}

}  // namespace

std::shared_ptr<const DeviceFontList> DeviceFonts(DeviceContext& dc) {
  // The list is built once per PDEV. An empty one is cached too, so a driver without usable fonts
  // is not asked again.
  if (dc.pdev.deviceFonts) return dc.pdev.deviceFonts;
  auto list = std::make_shared<DeviceFontList>();
  if (dc.driver && dc.pdev.dhpdev && dc.driver->Function(INDEX_DrvQueryFont)) {
    LastErrorKeeper keep;
    const ULONG n = std::min<ULONG>(dc.pdev.devinfo.cFonts, kMaxDeviceFonts);
    // Faces are numbered from 1. Refused ones leave no gap in the list, so a position does not
    // give the number: if face 2 is dropped, faces[1] has iFace 3.
    for (ULONG i = 1; i <= n; ++i) {
      DeviceFace face;
      if (DescribeDeviceFont(dc, i, &face)) list->faces.push_back(std::move(face));
    }
  }
  dc.pdev.deviceFonts = list;
  return list;
}

bool DeviceGlyphOf(const DeviceFace& face, WCHAR wc, HGLYPH* out) {
  const FD_GLYPHSET* set = face.glyphs;
  // Runs are in ascending order in a sound set; a search that also serves unsorted ones.
  for (ULONG r = 0; r < set->cRuns; ++r) {
    const WCRUN& run = set->awcrun[r];
    // Testing wcLow first keeps the difference from going negative. A run with wcLow 0x20 and 0x5F
    // glyphs covers 0x20 to 0x7E.
    if (wc < run.wcLow || wc - run.wcLow >= run.cGlyphs) continue;
    const ULONG i = wc - run.wcLow;
    *out = run.phg ? run.phg[i] : static_cast<HGLYPH>(wc);
    return true;
  }
  return false;
}

bool DeviceHandleKnown(const DeviceFace& face, HGLYPH hg) {
  const FD_GLYPHSET* set = face.glyphs;
  for (ULONG r = 0; r < set->cRuns; ++r) {
    const WCRUN& run = set->awcrun[r];
    // A run without a handle array uses the character code as the handle, as DeviceGlyphOf does,
    // so a range test is enough.
    if (!run.phg) {
      if (hg >= run.wcLow && hg - run.wcLow < run.cGlyphs) return true;
      continue;
    }
    for (ULONG i = 0; i < run.cGlyphs; ++i)
      if (run.phg[i] == hg) return true;
  }
  return false;
}

}  // namespace velq::plat::gdi
