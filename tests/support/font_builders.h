// Builders for the font objects of driver calls (FONTOBJ of a TrueType file or of a device font,
// STROBJ of a text), made through the engine so that its font services work on them, without a
// GDI client. Each builder owns its object and frees it when it goes; a failed engine call during
// building is reported as a test failure.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/font_engine.h"

namespace velq::test {

// The folder of the Debian TrueType fonts that the font tests name.
std::string DebianFontPath(const std::string& relative);  // e.g. "dejavu/DejaVuSans.ttf"

class FontObjectBuilder {
 public:
  // A realisation of face faceIndex of a TrueType file.
  static FontObjectBuilder TrueTypeFile(const std::string& path, const velq::plat::FontRealisation& how,
                                        ULONG faceIndex = 0);
  static FontObjectBuilder TrueType(const velq::plat::TrueTypeFaceRef& face, const velq::plat::FontRealisation& how);
  // An upright realisation with an em of emHeight device pixels.
  static velq::plat::FontRealisation Upright(double emHeight, FLONG flSim = 0);
  static FontObjectBuilder Device(ULONG iFace, const IFIMETRICS* pifi, FD_GLYPHSET* pfdg, const XFORML& xform);
  ~FontObjectBuilder();
  FontObjectBuilder(FontObjectBuilder&& other) noexcept;
  FontObjectBuilder(const FontObjectBuilder&) = delete;
  FontObjectBuilder& operator=(const FontObjectBuilder&) = delete;
  FONTOBJ* get() const { return pfo_; }
  const velq::plat::TrueTypeFaceRef& face() const { return face_; }

 private:
  FontObjectBuilder(FONTOBJ* pfo, velq::plat::TrueTypeFaceRef face) : pfo_(pfo), face_(std::move(face)) {}
  FONTOBJ* pfo_;
  velq::plat::TrueTypeFaceRef face_;
};

class StringObjectBuilder {
 public:
  StringObjectBuilder(FONTOBJ* pfo, const velq::plat::StringDesc& desc);
  // The characters of text through the face's cmap, laid out from origin along the advances that
  // FONTOBJ_cGetGlyphs reports (default placement, horizontal), pwszOrg the text.
  static StringObjectBuilder Text(const FontObjectBuilder& font, const std::u16string& text, POINTL origin,
                                  ULONG batch = 0);
  ~StringObjectBuilder();
  StringObjectBuilder(StringObjectBuilder&& other) noexcept;
  StringObjectBuilder(const StringObjectBuilder&) = delete;
  StringObjectBuilder& operator=(const StringObjectBuilder&) = delete;
  STROBJ* get() const { return pstro_; }

 private:
  STROBJ* pstro_;
};

// Every glyph position of a string, from STROBJ_vEnumStart to the last STROBJ_bEnum, and the size
// of each batch.
std::vector<GLYPHPOS> EnumerateString(STROBJ* pstro, std::vector<ULONG>* batches = nullptr);

}  // namespace velq::test
