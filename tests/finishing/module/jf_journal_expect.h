// What a recorded journal should hold, built with the test journal builder from the job's own
// values: the names the PDEV answers, the DEVMODE read back through escape 15000 and marked, and
// the decision's finishing record.
#pragma once

#include <string>
#include <vector>

#include "finishing/core/jf_state.h"
#include "tests/finishing/module/jf_harness.h"
#include "tests/support/journal_builder.h"
#include "tests/support/journal_lint.h"

namespace velq::test {

inline void PutLe32At(ByteVec& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t GetLe32At(const ByteVec& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// A DEVMODE image with the player's mark.
inline ByteVec Marked(ByteVec dm) {
  PutLe32At(dm, 72, GetLe32At(dm, 72) | 0x600000u);
  PutLe32At(dm, 180, 0x205A5651u);
  PutLe32At(dm, 184, 0x4C505344u);
  return dm;
}

inline JJobFinish FromRec(const JOBFINISHREC& r) {
  JJobFinish j;
  j.reserved0 = r.wReserved0;
  j.wBooklet = r.wBooklet;
  const BORDERSPEC& b = r.BorderSpec;
  j.wBorderKind = b.wBorderKind;
  j.wBorderMarks = b.wBorderMarks;
  j.crBorder = b.crBorder;
  j.wLineStyle = b.wLineStyle;
  j.wLineWidth = b.wLineWidth;
  j.wLineWidth2 = b.wLineWidth2;
  j.wLineGap = b.wLineGap;
  for (int i = 0; i < 4; ++i) j.wBorderExtra[i] = b.BorderExtra[i];
  const ROTATIONREC& t = r.RotationRec;
  j.wRotKind = t.wRotKind;
  j.wRotPortrait = t.wRotPortrait;
  j.wRotLandscape = t.wRotLandscape;
  j.bRotFlip1 = t.bRotFlip1;
  j.bRotFlip2 = t.bRotFlip2;
  j.bRotFlip3 = t.bRotFlip3;
  j.wRotMode = t.wRotMode;
  j.wRotPortrait2 = t.wRotPortrait2;
  j.wRotLandscape2 = t.wRotLandscape2;
  j.wAnglePortrait = t.wAnglePortrait;
  j.wAngleLandscape = t.wAngleLandscape;
  j.wPageLayoutKind = r.wPageLayoutKind;
  j.reserved49 = r.wReserved49;
  j.wLayoutType = r.wLayoutType;
  j.wNupColumns = r.wNupColumns;
  j.wNupRows = r.wNupRows;
  j.wPageOrder = r.wPageOrder;
  j.bInstructionPages = r.bInstructionPages;
  j.wBookletGutter = r.wBookletGutter;
  j.wBookletCreep = r.wBookletCreep;
  j.wSignaturePages = r.wSignaturePages;
  j.wPosition = r.wPosition;
  j.wScalePercent = r.wScalePercent;
  j.wBorderUnits = r.wBorderUnits;
  j.wPageChangeMode = r.wPageChangeMode;
  j.wPosterOverlap = r.wPosterOverlap;
  j.wJobFinishFlags = r.wJobFinishFlags;
  return j;
}

// A rotation record as the model's rotation rule of kind 1 gives it (the family-A answer for
// 4 pages a sheet: portrait sheets for portrait pages).
inline void SetQueryRotationRule(JJobFinish& j, bool sideways) {
  j.wRotKind = 1;
  j.wRotPortrait = sideways ? 2 : 1;
  j.wRotLandscape = sideways ? 1 : 2;
  j.bRotFlip1 = j.bRotFlip2 = 0;
  j.bRotFlip3 = 1;
  j.wRotMode = 1;
  j.wRotPortrait2 = 1;
  j.wRotLandscape2 = 2;
  j.wAnglePortrait = j.wAngleLandscape = 90;
}

class JfJournalHarness : public JfHarness {
 protected:
  static finishing::JobFinishState* State(DHPDEV p) {
    return static_cast<finishing::JobFinishState*>(Header(p)->lpJobFinishState);
  }
  // The PDEV's DEVMODE (dmSize + dmDriverExtra bytes) through escape 15000.
  ByteVec DevmodeOf(DHPDEV p) {
    const DEVMODEW& dm = Header(p)->lpDevmode->dm;
    ByteVec b(size_t{static_cast<WORD>(dm.dmSize)} + static_cast<WORD>(dm.dmDriverExtra));
    EXPECT_EQ(Escape(p, 15000, 0, nullptr, static_cast<ULONG>(b.size()), b.data()), 1u);
    return b;
  }
  // Record 1 as the job's values give it, taken when the header is due.
  JDocHead DocOf(DHPDEV p, uint16_t flags = 0) {
    JDocHead d;
    d.flags = flags;
    d.printer = GetName(p, 15227);
    const WCHAR* port = Header(p)->lpDevmode->szPortName;
    size_t n = 0;
    while (n < 120 && port[n] != 0) ++n;
    d.port.assign(port, port + n);
    d.output = GetName(p, 15222);
    if (d.output.empty()) d.output = d.port;
    d.document = GetName(p, 15224);
    d.devmode = Marked(DevmodeOf(p));
    return d;
  }
  uint16_t Paper(DHPDEV p) const { return static_cast<uint16_t>(Header(p)->lpDevmode->dm.dmPaperSize); }
  uint16_t Orientation(DHPDEV p) const { return static_cast<uint16_t>(Header(p)->lpDevmode->dm.dmOrientation); }
  // The record 4 of a 4-up job of the family-A model: the decision's, with the model's rotation.
  static JJobFinish FourUp(DHPDEV p) {
    JJobFinish j = FromRec(State(p)->JobFinish);
    SetQueryRotationRule(j, false);
    return j;
  }
  // "" when equal, else where and how they first differ.
  static std::string FirstDifference(const std::vector<BYTE>& got, const ByteVec& want) {
    const size_t n = std::min(got.size(), want.size());
    for (size_t i = 0; i < n; ++i)
      if (got[i] != want[i])
        return "byte " + std::to_string(i) + ": " + std::to_string(got[i]) + " instead of " + std::to_string(want[i]) +
               " (sizes " + std::to_string(got.size()) + ", " + std::to_string(want.size()) + ")";
    if (got.size() != want.size())
      return "sizes " + std::to_string(got.size()) + " instead of " + std::to_string(want.size());
    return "";
  }
  // The journal's lint findings (strict); empty when clean.
  static std::string Lint(const std::vector<BYTE>& j) { return JournalLint(j, true); }
};

}  // namespace velq::test
