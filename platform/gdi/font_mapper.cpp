// The font mapper: every candidate face (the DC's device fonts, the registry's faces) gets a
// penalty from the table below; the least penalty wins. Ties go to device fonts before TrueType
// faces, then to the earlier candidate (device fonts in the driver's order, registry faces with
// the run-time faces first, then the fonts root in path order), so a choice is always the same.
//
// The penalty table (rows add up):
//   kCharset          the request names a character set (not DEFAULT_CHARSET) that the face
//                     does not cover; it outweighs every other row, so that a face that covers
//                     the set always wins over one that does not
//   kNameTrueType     a face name is asked and it is neither the TrueType face's family nor its
//                     full name (without regard to case)
//   kNameDevice       the same for a device font: lower than kNameTrueType, so that on a printer
//                     a name that no face has comes out in the printer's own font rather than in
//                     an unrelated TrueType face (callers that need a TrueType face check
//                     TMPF_TRUETYPE and ask again with another set)
//   kFullNameOnly     the name is the face's full name, not its family
//   kPrecision        OUT_TT_PRECIS and a device font, or OUT_DEVICE_PRECIS and a TrueType face
//                     (OUT_TT_ONLY_PRECIS leaves device fonts out altogether)
//   kPitch            FIXED_PITCH or VARIABLE_PITCH asked and the face has the other pitch
//   kFamily           a family (FF_ROMAN ...) asked and the face has another one
//   kItalicUnwanted   an italic face for an upright request
//   kItalicSimulated  an upright face for an italic request (realised with FO_SIM_ITALIC)
//   kWeightStep       per unit of the distance between the face's weight and the one asked
//                     (FW_DONTCARE asks 400); a face lighter than FW_SEMIBOLD for a request of
//                     FW_SEMIBOLD or more is realised with FO_SIM_BOLD
//   height, width     0: every candidate is scalable (TrueType outlines, printer fonts)
#include <cstdlib>

#include "platform/base/strings.h"
#include "platform/gdi/internal/text_font.h"

namespace velq::plat::gdi {

namespace {

constexpr long long kCharset = 10'000'000;
constexpr long long kNameTrueType = 200'000;
constexpr long long kNameDevice = 100'000;
constexpr long long kFullNameOnly = 10;
constexpr long long kPrecision = 20'000;
constexpr long long kPitch = 5'000;
constexpr long long kFamily = 2'000;
constexpr long long kItalicUnwanted = 3'000;
constexpr long long kItalicSimulated = 500;
constexpr long long kWeightStep = 1;

struct Scored {
  long long penalty = 0;
  FLONG flSim = 0;
  BYTE charset = ANSI_CHARSET;
};

bool Covers(const std::vector<BYTE>& sets, BYTE cs) {
  for (BYTE s : sets)
    if (s == cs) return true;
  return false;
}

Scored Score(const LOGFONTW& lf, const std::u16string& name, const FontFaceKeys& k, bool device) {
  Scored s;
  const BYTE own = k.charsets.empty() ? BYTE{ANSI_CHARSET} : k.charsets.front();
  s.charset = own;
  if (lf.lfCharSet != DEFAULT_CHARSET) {
    if (Covers(k.charsets, lf.lfCharSet))
      s.charset = lf.lfCharSet;
    else
      s.penalty += kCharset;
  }
  if (!name.empty()) {
    if (lstrcmpiW(k.family.c_str(), name.c_str()) == 0) {
    } else if (lstrcmpiW(k.fullName.c_str(), name.c_str()) == 0) {
      s.penalty += kFullNameOnly;
    } else {
      s.penalty += device ? kNameDevice : kNameTrueType;
    }
  }
  if ((lf.lfOutPrecision == OUT_TT_PRECIS && device) || (lf.lfOutPrecision == OUT_DEVICE_PRECIS && !device))
    s.penalty += kPrecision;
  const int pitch = lf.lfPitchAndFamily & 3, facePitch = k.pitchAndFamily & 3;
  if ((pitch == FIXED_PITCH || pitch == VARIABLE_PITCH) && facePitch != 0 && facePitch != pitch) s.penalty += kPitch;
  const int family = lf.lfPitchAndFamily & 0xF0, faceFamily = k.pitchAndFamily & 0xF0;
  if (family != FF_DONTCARE && faceFamily != family) s.penalty += kFamily;
  const bool italic = lf.lfItalic != 0;
  if (k.italic && !italic) s.penalty += kItalicUnwanted;
  if (!k.italic && italic) {
    s.penalty += kItalicSimulated;
    s.flSim |= FO_SIM_ITALIC;
  }
  const long long want = lf.lfWeight > 0 ? std::min<LONG>(lf.lfWeight, 1000) : FW_NORMAL;
  s.penalty += kWeightStep * std::llabs(want - k.weight);
  if (want >= FW_SEMIBOLD && k.weight < FW_SEMIBOLD) s.flSim |= FO_SIM_BOLD;
  return s;
}

}  // namespace

bool MapFont(const LOGFONTW& lf, const DeviceFontList& device, const std::vector<RegistryEntry>& registry,
             FontChoice* out) {
  const std::u16string name = FaceNameOf(lf);
  bool found = false;
  FontChoice best;
  auto consider = [&](const Scored& s, bool dev, size_t index, const RegisteredFont* face) {
    if (found && s.penalty >= best.penalty) return;  // earlier candidates win ties
    found = true;
    best = FontChoice{};
    best.device = dev;
    best.deviceIndex = index;
    if (face) best.face = *face;
    best.flSim = s.flSim;
    best.charset = s.charset;
    best.penalty = s.penalty;
  };
  if (lf.lfOutPrecision != OUT_TT_ONLY_PRECIS)
    for (size_t i = 0; i < device.faces.size(); ++i)
      consider(Score(lf, name, device.faces[i].keys, true), true, i, nullptr);
  for (size_t i = 0; i < registry.size(); ++i)
    consider(Score(lf, name, registry[i].info.keys, false), false, i, &registry[i].info);
  if (!found) return Fail<bool>(false, ERROR_FILE_NOT_FOUND);
  *out = best;
  return true;
}

}  // namespace velq::plat::gdi
