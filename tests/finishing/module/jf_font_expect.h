// The font side of the recording harness: text calls through slot 6, device fonts made from
// IFIMETRICS records the tests write, TrueType faces of fonts-dejavu-core, a scripted model
// callback and the font records of a journal read back.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "finishing/core/jf_state.h"
#include "finishing/journal/le.h"
#include "tests/finishing/module/jf_draw_expect.h"
#include "tests/support/font_builders.h"

namespace velq::test {

// An IFIMETRICS record with its family name behind the fixed part (ULONGs, so that it is aligned).
struct IfiSpec {
  std::u16string family = u"Univers";
  USHORT weight = 400;
  USHORT selection = FM_SEL_REGULAR;
  BYTE charSet = ANSI_CHARSET;
  BYTE pitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  ULONG flInfo = 0;
};
inline std::vector<ULONG> BuildIfi(const IfiSpec& s) {
  const size_t bytes = sizeof(IFIMETRICS) + 2 * (s.family.size() + 1);
  std::vector<ULONG> buf((bytes + 3) / 4, 0);
  auto* ifi = reinterpret_cast<IFIMETRICS*>(buf.data());
  ifi->cjThis = static_cast<ULONG>(bytes);
  ifi->dpwszFamilyName = ifi->dpwszFaceName = ifi->dpwszStyleName = ifi->dpwszUniqueName = sizeof(IFIMETRICS);
  ifi->usWinWeight = s.weight;
  ifi->fsSelection = s.selection;
  ifi->jWinCharSet = s.charSet;
  ifi->jWinPitchAndFamily = s.pitchAndFamily;
  ifi->flInfo = s.flInfo;
  ifi->fwdUnitsPerEm = 1000;
  ifi->fwdAveCharWidth = 480;
  ifi->fwdMaxCharInc = 1000;
  std::memcpy(reinterpret_cast<BYTE*>(buf.data()) + sizeof(IFIMETRICS), s.family.data(), 2 * s.family.size());
  return buf;
}
inline FontObjectBuilder DeviceFont(const IfiSpec& s) {
  const std::vector<ULONG> ifi = BuildIfi(s);
  return FontObjectBuilder::Device(1, reinterpret_cast<const IFIMETRICS*>(ifi.data()), nullptr,
                                   XFORML{0.012f, 0, 0, 0.012f, 0, 0});
}
// A string of n glyphs 10 pixels apart from (100, 200), without characters.
inline StringObjectBuilder Glyphs(FONTOBJ* pfo, size_t n, std::u16string text = u"") {
  plat::StringDesc d;
  for (size_t i = 0; i < n; ++i) {
    d.glyphs.push_back(36 + static_cast<HGLYPH>(i));
    d.positions.push_back(POINTL{100 + 10 * static_cast<LONG>(i), 200});
  }
  d.text = std::move(text);
  d.flAccel = SO_HORIZONTAL;
  return StringObjectBuilder(pfo, d);
}
inline FontObjectBuilder DejaVu(const std::string& file = "DejaVuSans.ttf", FLONG sim = 0) {
  return FontObjectBuilder::TrueTypeFile(DebianFontPath("dejavu/" + file), FontObjectBuilder::Upright(24, sim));
}

// A font object the engine did not make: it answers no IFIMETRICS for it. The zeros after the
// object are where the engine looks for its own mark.
struct ForeignFont {
  FONTOBJ fo{};
  uint64_t after[8]{};
};

// The fields of a record 11's header.
struct FontHeader {
  uint32_t id, embedded;
  uint16_t unitsPerEm, avgWidth;
  float transform[6];
  int32_t extentX, extentY;
  uint16_t weight, style;
  uint8_t charSet, outPrecision, clipPrecision, quality, pitchAndFamily, faceLength, deviceFont, substCount;
};
inline FontHeader HeaderOf(const journal::Record& r) {
  const uint8_t* h = r.header.data();
  FontHeader f{};
  f.id = journal::Le32(h);
  f.embedded = journal::Le32(h + 4);
  f.unitsPerEm = journal::Le16(h + 8);
  f.avgWidth = journal::Le16(h + 10);
  for (int i = 0; i < 6; ++i) f.transform[i] = journal::LeF32(h + 12 + 4 * i);
  f.extentX = journal::LeI32(h + 36);
  f.extentY = journal::LeI32(h + 40);
  f.weight = journal::Le16(h + 44);
  f.style = journal::Le16(h + 46);
  f.charSet = h[48];
  f.outPrecision = h[49];
  f.clipPrecision = h[50];
  f.quality = h[51];
  f.pitchAndFamily = h[52];
  f.faceLength = h[53];
  f.deviceFont = h[54];
  f.substCount = h[55];
  return f;
}
inline std::u16string Chars(journal::Bytes b) {
  std::u16string s;
  for (size_t i = 0; i + 1 < b.size(); i += 2) s.push_back(static_cast<char16_t>(journal::Le16(b.data() + i)));
  return s;
}

// A scripted model: answers codes 11 and 12 as told and counts the questions; other codes are not
// answered.
struct SubstScript {
  bool answersCapacity = true;
  DWORD capacity = 0;
  std::u16string chars;  // code 12's answer (as many as fit)
  int askedCapacity = 0, askedChars = 0;
  BYTE capacityAsked = 0;  // the block's capacity at the last code 12
  std::u16string faceAsked;
};
inline SubstScript gSubst;
inline BOOL SubstCallback(_MCB*, void*, _CDEVMODE*, void*, INT code, void* data) {
  auto* b = static_cast<BYTE*>(data);
  if (code == 11) {
    ++gSubst.askedCapacity;
    std::memcpy(b, &gSubst.capacity, 4);
    return gSubst.answersCapacity ? TRUE : FALSE;
  }
  if (code != 12) return FALSE;
  ++gSubst.askedChars;
  gSubst.capacityAsked = b[76];
  gSubst.faceAsked.clear();
  for (int i = 0; i < 32; ++i) {
    char16_t c;
    std::memcpy(&c, b + 2 * i, 2);
    if (c == 0) break;
    gSubst.faceAsked.push_back(c);
  }
  const size_t n = std::min<size_t>(gSubst.chars.size(), b[76]);
  std::memcpy(b + 78, gSubst.chars.data(), 2 * n);
  b[77] = static_cast<BYTE>(gSubst.chars.size() > 255 ? 255 : gSubst.chars.size());
  return TRUE;
}

class JfFontHarness : public JfDrawHarness {
 protected:
  using TextFn = BOOL (*)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX);
  BOOL Text(DHPDEV p, STROBJ* pstro, FONTOBJ* pfo) {
    POINTL org{0, 0};
    BrushBuilder black = BrushBuilder::Solid(0);
    return reinterpret_cast<TextFn>(TableSlot(p, CORE_SLOT_TEXTOUT))(Surface(p), pstro, pfo, nullptr, nullptr,
                                                                     nullptr, black.get(), nullptr, &org, 0x0D0D);
  }
  BOOL Text(STROBJ* pstro, FONTOBJ* pfo) { return Text(p_, pstro, pfo); }
  // A job of one page with one text call per string, read back.
  std::unique_ptr<ReadJournal> TextJob(const std::vector<std::pair<STROBJ*, FONTOBJ*>>& calls) {
    return Job([&] {
      for (const auto& c : calls) EXPECT_TRUE(Text(c.first, c.second)) << GetLastError();
    });
  }
  // The resident list of escape 15010: one 70-byte entry per face.
  struct Resident {
    std::u16string family;  // at most 32 characters; 32 leave no terminator
    WORD weight = 400;
    BYTE charSet = 0, pitchAndFamily = 0, style = 0;
  };
  static ByteVec ResidentList(const std::vector<Resident>& faces) {
    ByteVec b(70 * faces.size(), 0);
    for (size_t i = 0; i < faces.size(); ++i) {
      BYTE* e = b.data() + 70 * i;
      std::memcpy(e, faces[i].family.data(), 2 * std::min<size_t>(32, faces[i].family.size()));
      std::memcpy(e + 64, &faces[i].weight, 2);
      e[66] = faces[i].charSet;
      e[67] = faces[i].pitchAndFamily;
      e[68] = faces[i].style;
      e[69] = 0xEE;
    }
    return b;
  }
  // DejaVu Sans as the resident list names it.
  static Resident ResidentOf(FONTOBJ* pfo) {
    const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
    Resident r;
    const auto* name = reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName);
    r.family = name;
    r.weight = ifi->usWinWeight;
    r.charSet = ifi->jWinCharSet;
    r.pitchAndFamily = ifi->jWinPitchAndFamily;
    r.style = static_cast<BYTE>(((ifi->fsSelection & FM_SEL_ITALIC) ? 1 : 0) |
                                ((ifi->fsSelection & FM_SEL_UNDERSCORE) ? 2 : 0) |
                                ((ifi->fsSelection & FM_SEL_STRIKEOUT) ? 4 : 0));
    return r;
  }
  ULONG SetResident(DHPDEV p, const ByteVec& list) {
    return Escape(p, 15010, static_cast<ULONG>(list.size()), list.empty() ? nullptr : list.data());
  }
};

}  // namespace velq::test
