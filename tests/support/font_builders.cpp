/*
 * Makes engine font and string objects for driver tests and frees them again. A font file is
 * opened into a face, the face is realised as a FONTOBJ, and Text turns characters into glyphs and
 * pixel positions for a STROBJ on that font. A failed creation adds a test failure but still
 * returns a builder, whose get() is then null. EnumerateString reads the glyphs back from a string
 * object.
 */
#include "tests/support/font_builders.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/base/errors.h"

using namespace velq::plat;

namespace velq::test {

std::string DebianFontPath(const std::string& relative) { return "/usr/share/fonts/truetype/" + relative; }

FontObjectBuilder FontObjectBuilder::TrueTypeFile(const std::string& path, const FontRealisation& how,
                                                  ULONG faceIndex) {
  FontFileBytes bytes = ReadFontFile(path);
  TrueTypeFaceRef face = bytes ? OpenTrueTypeFace(bytes, faceIndex) : nullptr;
  if (!face) ADD_FAILURE() << "cannot open " << path << " face " << faceIndex << ": error " << GetLastError();
  return TrueType(face, how);
}

FontObjectBuilder FontObjectBuilder::TrueType(const TrueTypeFaceRef& face, const FontRealisation& how) {
  // A null face gives a null FONTOBJ without a report here, because TrueTypeFile has already added
  // one.
  FONTOBJ* pfo = face ? CreateTrueTypeFontObject(face, how) : nullptr;
  if (face && !pfo) ADD_FAILURE() << "CreateTrueTypeFontObject failed: " << GetLastError();
  return FontObjectBuilder(pfo, face);
}

FontRealisation FontObjectBuilder::Upright(double emHeight, FLONG flSim) {
  FontRealisation how;
  how.emHeight = emHeight;
  how.flSim = flSim;
  return how;
}

FontObjectBuilder FontObjectBuilder::Device(ULONG iFace, const IFIMETRICS* pifi, FD_GLYPHSET* pfdg,
                                            const XFORML& xform) {
  FONTOBJ* pfo = CreateDeviceFontObject(iFace, pifi, pfdg, xform);
  if (!pfo) ADD_FAILURE() << "CreateDeviceFontObject failed: " << GetLastError();
  return FontObjectBuilder(pfo, nullptr);
}

// The body runs before face_ is destroyed, so the FONTOBJ goes before this builder's reference to
// its face.
FontObjectBuilder::~FontObjectBuilder() { DeleteFontObject(pfo_); }

FontObjectBuilder::FontObjectBuilder(FontObjectBuilder&& other) noexcept
    : pfo_(std::exchange(other.pfo_, nullptr)), face_(std::move(other.face_)) {}

StringObjectBuilder::StringObjectBuilder(FONTOBJ* pfo, const StringDesc& desc) : pstro_(CreateStringObject(pfo, desc)) {
  if (!pstro_) ADD_FAILURE() << "CreateStringObject failed: " << GetLastError();
}

StringObjectBuilder StringObjectBuilder::Text(const FontObjectBuilder& font, const std::u16string& text, POINTL origin,
                                              ULONG batch) {
  StringDesc desc;
  desc.text = text;
  desc.flAccel = SO_FLAG_DEFAULT_PLACEMENT | SO_HORIZONTAL;
  desc.batch = batch;
  LONGLONG x = LONGLONG(origin.x) * 16;  // 28.4
  for (char16_t c : text) {
    HGLYPH hg = TrueTypeFaceGlyphOf(font.face(), c);
    desc.glyphs.push_back(hg);
    // Adding 8 sixteenths rounds to the nearest pixel while x keeps the fraction: from origin 10,
    // x is 160, an advance of 119 makes it 279, and (279 + 8) >> 4 puts the next glyph at 17.
    desc.positions.push_back(POINTL{LONG((x + 8) >> 4), origin.y});
    PVOID pv = nullptr;
    if (FONTOBJ_cGetGlyphs(font.get(), FO_PATHOBJ, 1, &hg, &pv) != 1) {
      ADD_FAILURE() << "FONTOBJ_cGetGlyphs failed for " << int(c);
      // The glyph is already in the string but the pen does not move, so the next one lands on the
      // same spot.
      continue;
    }
    x += static_cast<GLYPHDATA*>(pv)->ptqD.x.HighPart;
  }
  return StringObjectBuilder(font.get(), desc);
}

StringObjectBuilder::~StringObjectBuilder() { DeleteStringObject(pstro_); }

StringObjectBuilder::StringObjectBuilder(StringObjectBuilder&& other) noexcept
    : pstro_(std::exchange(other.pstro_, nullptr)) {}

std::vector<GLYPHPOS> EnumerateString(STROBJ* pstro, std::vector<ULONG>* batches) {
  std::vector<GLYPHPOS> out;
  STROBJ_vEnumStart(pstro);
  for (int guard = 0; guard < 1 << 20; ++guard) {
    ULONG c = 0;
    GLYPHPOS* pgp = nullptr;
    const BOOL more = STROBJ_bEnum(pstro, &c, &pgp);
    // The last batch can arrive together with a false return, so glyphs are taken before more is
    // tested.
    if (c) {
      out.insert(out.end(), pgp, pgp + c);
      if (batches) batches->push_back(c);
    }
    if (!more) break;
  }
  return out;
}

}  // namespace velq::test
