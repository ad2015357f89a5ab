// Font enumeration: a printer DC's device fonts, then the registry's TrueType faces (never the
// hidden ones), each reported with an ENUMLOGFONTEXW (elfFullName the IFIMETRICS face name) and a
// NEWTEXTMETRICEXW of a 12-point cell on the device, until the callback answers 0.
#include <algorithm>
#include <cstring>

#include "platform/base/strings.h"
#include "platform/gdi/internal/dc_call.h"
#include "platform/gdi/internal/text_font.h"

namespace velq::plat::gdi {

namespace {

// A device candidate uses dev, a TrueType one uses tt. The keys pointer is borrowed from one of
// them, so the device font list and the candidate itself must stay in place while it is used.
struct Candidate {
  bool device = false;
  const DeviceFace* dev = nullptr;
  RegisteredFont tt;
  const FontFaceKeys* keys = nullptr;
};

const char16_t* ScriptOf(BYTE cs) {
  switch (cs) {
    case ANSI_CHARSET: return u"Western";
    case SYMBOL_CHARSET: return u"Symbol";
    case EASTEUROPE_CHARSET: return u"Central European";
    case RUSSIAN_CHARSET: return u"Cyrillic";
    case GREEK_CHARSET: return u"Greek";
    case TURKISH_CHARSET: return u"Turkish";
    case HEBREW_CHARSET: return u"Hebrew";
    case ARABIC_CHARSET: return u"Arabic";
    case BALTIC_CHARSET: return u"Baltic";
    case VIETNAMESE_CHARSET: return u"Vietnamese";
    case THAI_CHARSET: return u"Thai";
    case SHIFTJIS_CHARSET: return u"Japanese";
    case HANGUL_CHARSET: return u"Hangul";
    case GB2312_CHARSET: return u"CHINESE_GB2312";
    case CHINESEBIG5_CHARSET: return u"CHINESE_BIG5";
    default: return u"";
  }
}

// The capacity counts characters including the terminator and must be at least 1. Longer names are
// cut: 40 characters into LF_FACESIZE (32) leave 31 and a zero.
void CopyName(const std::u16string& from, WCHAR* to, size_t cap) {
  const size_t n = std::min(from.size(), cap - 1);
  std::memcpy(to, from.data(), n * sizeof(WCHAR));
  to[n] = 0;
}

// Reports one face in one character set; the callback's answer, or -1 when the face cannot be
// described (it is then skipped).
int Report(DeviceContext& dc, const Candidate& c, BYTE charset, FONTENUMPROCW proc, LPARAM lParam) {
  // A temporary description that carries just what the metrics need; no FONTOBJ is made here, and
  // nothing enters the DC's cache of realised fonts.
  RealisedFont rf;
  TrueTypeFaceRef face;
  if (c.device) {
    rf.device = true;
    rf.ifi = c.dev->Ifi();
  } else {
    face = OpenRegistryFace(c.tt);
    if (!face) return -1;
    rf.ifi = TrueTypeFaceMetrics(face);
  }
  const IFIMETRICS& ifi = *rf.ifi;
  rf.upem = ifi.fwdUnitsPerEm > 0 ? ifi.fwdUnitsPerEm : 1000;
  double cell = double(ifi.fwdWinAscender) + ifi.fwdWinDescender;
  // A face without usable ascent and descent counts its em as the cell, which also keeps the
  // division below away from zero.
  if (!(cell > 0)) cell = rf.upem;
  const double logPixels = dc.pdev.gdi.ulLogPixelsY ? dc.pdev.gdi.ulLogPixelsY : 96;
  // Device pixels per font unit. At 600 dots per inch 12 points are 100 pixels, so a cell of 2000
  // units gives 0.05, and an ascender of 1600 units becomes 80 pixels.
  rf.kx = rf.ky = 12.0 * logPixels / 72.0 / cell;
  rf.ascent = ifi.fwdWinAscender * rf.ky;
  rf.descent = ifi.fwdWinDescender * rf.ky;
  rf.charset = charset;

  ENUMLOGFONTEXW elf{};
  NEWTEXTMETRICEXW ntm{};
  TEXTMETRICW tm;
  FillTextMetrics(dc, rf, &tm);
  // NEWTEXTMETRICW begins with the members of TEXTMETRICW, so the block can be copied whole. The
  // fields behind that shared part are filled in afterwards.
  std::memcpy(&ntm.ntmTm, &tm, sizeof tm);
  const FontFaceKeys& k = *c.keys;
  ntm.ntmTm.ntmFlags = (k.italic ? NTM_ITALIC : 0) | (k.weight >= FW_BOLD ? NTM_BOLD : 0);
  // Regular means neither italic nor bold, so an upright face of weight 600 is reported as
  // regular.
  if (!ntm.ntmTm.ntmFlags) ntm.ntmTm.ntmFlags = NTM_REGULAR;
  // The em, cell height and average width here are in font units, unlike the 12-point sizes in the
  // copied metrics.
  ntm.ntmTm.ntmSizeEM = static_cast<UINT>(rf.upem);
  ntm.ntmTm.ntmCellHeight = static_cast<UINT>(cell);
  ntm.ntmTm.ntmAvgWidth = static_cast<UINT>(ifi.fwdAveCharWidth > 0 ? ifi.fwdAveCharWidth : 0);
  LOGFONTW& lf = elf.elfLogFont;
  // A positive height asks for a cell height, which is how Build reads it when this record is
  // later used to create a font.
  lf.lfHeight = tm.tmHeight;
  lf.lfWidth = tm.tmAveCharWidth;
  lf.lfWeight = k.weight;
  lf.lfItalic = k.italic ? 1 : 0;
  lf.lfCharSet = charset;
  // This also steers a font created from the record: the mapper penalises TrueType faces under
  // OUT_DEVICE_PRECIS.
  lf.lfOutPrecision = c.device ? OUT_DEVICE_PRECIS : OUT_STROKE_PRECIS;
  lf.lfClipPrecision = CLIP_STROKE_PRECIS;
  lf.lfQuality = PROOF_QUALITY;
  lf.lfPitchAndFamily = k.pitchAndFamily;
  CopyName(k.family, lf.lfFaceName, LF_FACESIZE);
  CopyName(k.fullName, elf.elfFullName, LF_FULLFACESIZE);
  CopyName(k.style, elf.elfStyle, LF_FACESIZE);
  CopyName(ScriptOf(charset), elf.elfScript, LF_FACESIZE);
  // Both records live on this stack frame, so the callback must copy whatever it wants to keep.
  return proc(&elf.elfLogFont, reinterpret_cast<const TEXTMETRICW*>(&ntm),
              c.device ? DEVICE_FONTTYPE : TRUETYPE_FONTTYPE, lParam);
}

// The enumeration: name empty for one entry per family, else every face of that family; charset
// DEFAULT_CHARSET with perCharset for an entry per character set, another set for the faces that
// cover it; without perCharset each face in its own set.
int Enumerate(DeviceContext& dc, const std::u16string& name, BYTE charset, bool perCharset, FONTENUMPROCW proc,
              LPARAM lParam) {
  if (!proc) return Fail(0, ERROR_INVALID_PARAMETER);
  std::vector<Candidate> all;
  // Holding the list keeps the device faces alive, since the candidates store pointers into it.
  std::shared_ptr<const DeviceFontList> dev = DeviceFonts(dc);
  for (const DeviceFace& f : dev->faces)
    if (f.enumerate) all.push_back(Candidate{true, &f, {}, &f.keys});
  std::vector<RegisteredFont> tt = EnumerateFonts();
  for (const RegisteredFont& f : tt) all.push_back(Candidate{false, nullptr, f, nullptr});
  // The key pointers of TrueType candidates are set only when the vector has its final size. Set
  // during the loop above, they would dangle as soon as push_back moved the elements.
  for (Candidate& c : all)
    if (!c.device) c.keys = &c.tt.keys;

  // The families (and sets) reported so far, with the font type.
  std::vector<std::pair<std::u16string, int>> seen;
  // Remembers a family on first sight and answers false on later ones. Only the letters a to z are
  // folded. The tag puts the font type above the character set byte, so a device font in set 161
  // has tag 0x1A1 and never collides with a TrueType face of the same name.
  auto first = [&](const std::u16string& family, bool device, BYTE cs) {
    std::u16string key = family;
    for (char16_t& ch : key)
      if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - 32);
    const int tag = (device ? 0x100 : 0) | cs;
    for (const auto& s : seen)
      if (s.first == key && s.second == tag) return false;
    seen.emplace_back(key, tag);
    return true;
  };

  // Stays 1 when no callback runs, so an empty enumeration is not mistaken for one that was
  // stopped.
  int answer = 1;
  for (const Candidate& c : all) {
    const FontFaceKeys& k = *c.keys;
    if (!name.empty() && lstrcmpiW(k.family.c_str(), name.c_str()) != 0) continue;
    // Remains empty when the face lacks the requested set, and the loop below then reports nothing
    // for it.
    std::vector<BYTE> sets;
    if (!perCharset)
      sets.push_back(k.charsets.empty() ? BYTE{ANSI_CHARSET} : k.charsets.front());
    else if (charset == DEFAULT_CHARSET)
      sets = k.charsets.empty() ? std::vector<BYTE>{ANSI_CHARSET} : k.charsets;
    else if (std::find(k.charsets.begin(), k.charsets.end(), charset) != k.charsets.end())
      sets.push_back(charset);
    for (BYTE cs : sets) {
      // Duplicates are dropped only when no family was named. Without perCharset the set counts as
      // 0, which leaves one entry per family and font type.
      if (name.empty() && !first(k.family, c.device, perCharset ? cs : 0)) continue;
      const int r = Report(dc, c, cs, proc, lParam);
      if (r == -1) continue;
      answer = r;
      if (r == 0) return 0;
    }
  }
  return answer;
}

// A null name gives an empty string, which Enumerate takes as a request for all families. Reading
// stops after LF_FACESIZE characters even without a terminator.
std::u16string NameArg(LPCWSTR s) {
  std::u16string out;
  if (!s) return out;
  for (size_t i = 0; i < LF_FACESIZE && s[i]; ++i) out.push_back(s[i]);
  return out;
}

}  // namespace

}  // namespace velq::plat::gdi

using namespace velq::plat;
using namespace velq::plat::gdi;

PLATFORM_API int EnumFontsW(HDC hdc, LPCWSTR lpFaceName, FONTENUMPROCW lpProc, LPARAM lParam) {
  return WithDC<int>(hdc, 0, [&](DeviceContext& dc) -> int {
    return Enumerate(dc, NameArg(lpFaceName), DEFAULT_CHARSET, false, lpProc, lParam);
  });
}

PLATFORM_API int EnumFontFamiliesW(HDC hdc, LPCWSTR lpszFamily, FONTENUMPROCW lpProc, LPARAM lParam) {
  return WithDC<int>(hdc, 0, [&](DeviceContext& dc) -> int {
    return Enumerate(dc, NameArg(lpszFamily), DEFAULT_CHARSET, false, lpProc, lParam);
  });
}

PLATFORM_API int EnumFontFamiliesExW(HDC hdc, const LOGFONTW* lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam,
                                     DWORD dwFlags) {
  (void)dwFlags;
  return WithDC<int>(hdc, 0, [&](DeviceContext& dc) -> int {
    if (!lpLogfont) return Fail(0, ERROR_INVALID_PARAMETER);
    // Here lfCharSet selects: DEFAULT_CHARSET lists each face once per set it covers, and another
    // value lists only the faces covering that set.
    return Enumerate(dc, FaceNameOf(*lpLogfont), lpLogfont->lfCharSet, true, lpProc, lParam);
  });
}
