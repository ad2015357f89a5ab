// The condition programs of the family-A action lists. The binding programs are written over
// the abbreviations of the property-page descriptions: fit-to-page (iPageSizeCheckBox = 1),
// paper=a,b (the output paper: iMultiPaperInd with fit to page, else iPaperSize) and no finisher
// (iFinisherUnit 0 or 1). Comparisons against buffer B read the shadow copy: the settings of the
// previous page.
#pragma once

#include "model/condition.h"
#include "model/programs_a.h"

namespace velq::model::lists {

using cond::Extra;
using cond::InB;
using cond::OneOf;

consteval auto FitToPage() { return F("iPageSizeCheckBox") == 1; }
template <class... Rows>
consteval auto PaperIs(Rows... rows) {
  return (FitToPage() && OneOf(F("iMultiPaperInd"), rows...)) || (!FitToPage() && OneOf(F("iPaperSize"), rows...));
}
consteval auto NoFinisher() { return OneOf(F("iFinisherUnit"), 0, 1); }
consteval auto Finisher(INT unit) { return F("iFinisherUnit") == unit; }
consteval auto Duplex(INT v) { return F("iDuplex") == v; }
consteval auto Orientation(INT v) { return F("iOrientation") == v; }
consteval auto Staple(INT v) { return F("iStaple") == v; }

// Stapling cannot be done for the job: no stapling finisher, a paper the finisher cannot staple,
// a booklet, or transparency inserts.
consteval auto StapleBlocked() {
  return (((NoFinisher() || (Finisher(2) && !PaperIs(0, 6, 11))) ||
           (Finisher(3) && (PaperIs(3, 4, 8, 9, 12) || (!FitToPage() && F("iPaperSize") == 13)))) ||
          Duplex(3)) ||
         F("iInterleaveCheckBox") == 1;
}
consteval auto LongEdgePaper(INT orientation) {
  return Orientation(orientation) || (Orientation(1 - orientation) && PaperIs(0, 6, 11));
}

consteval auto RightBind() {
  return ((Duplex(3) && Orientation(0)) && F("iRightEdge") == 1) ||
         (!StapleBlocked() &&
          ((!(Finisher(2) && Duplex(2)) &&
            (((Finisher(3) && F("iDuplex") != 2) || (Finisher(2) && Orientation(1))) && Staple(2))) ||
           (((Finisher(3) && LongEdgePaper(1)) && F("iDuplex") != 2) && Staple(4))));
}
consteval auto LongBind() {
  const auto staple1or3 =
      ((Finisher(3) || (Finisher(2) && Orientation(0))) && Staple(1)) ||
      (((Finisher(3) && LongEdgePaper(1)) && F("iDuplex") != 2) && Staple(3));
  const auto staple5 =
      (((!StapleBlocked() && ((Finisher(3) && LongEdgePaper(0)) && F("iDuplex") != 1)) && Duplex(0)) && Staple(5));
  return (staple5 || (Orientation(0) && Duplex(2))) ||
         (Orientation(1) &&
          ((((!StapleBlocked() && Duplex(1)) && staple1or3) || Duplex(3)) || (Duplex(1) && Staple(0))));
}

inline constexpr auto DepRightBind = cond::Program(RightBind());
inline constexpr auto DepShortBind = cond::Program(!(RightBind() || LongBind()));
inline constexpr auto DepLongBind = cond::Program(LongBind());

consteval auto PlainPostScript() { return F("iOutputDestination") != 1 && F("iMacroMode") != 1; }
consteval auto CompressionProtocol() { return F("fOutputProtocol") != 2 && F("fOutputProtocol") != 3; }

inline constexpr auto Dep_LZW_Page = cond::Program(
    ((PlainPostScript() && F("fLZW") != 0) && (F("fDSC") != 0 && F("fDSC") != 2)) && CompressionProtocol());
inline constexpr auto Dep_LZW_Job =
    cond::Program(((PlainPostScript() && F("fLZW") != 0) && F("fDSC") == 0) && CompressionProtocol());
inline constexpr auto DepHalfToneOn =
    cond::Program((F("iScreenFrequency") != 1060 || F("iScreenAngle") != 450) && F("iXLImode") == 0);
inline constexpr auto DepMirrorOn = cond::Program(F("fMirrorVertical") == 1);
inline constexpr auto Dep_NegativeCheck1 = cond::Program(F("iPhysicalPageNumber") == 1);
inline constexpr auto DepDiffCheck = cond::Program(F("iDiffFirstPaperCheckBox") == 1);
consteval auto SecondPage() {
  return ((Duplex(0) || (F("iDuplex") != 0 && F("iDiffFirstDuplex") == 0)) && Extra() == 1) ||
         ((F("iDuplex") != 0 && F("iDiffFirstDuplex") == 1) && Extra() == 2);
}
inline constexpr auto DepSecondPage = cond::Program(SecondPage());
inline constexpr auto DepIsCustomPaperSize = cond::Program(F("iPaperSize") == 13);
inline constexpr auto DepDuplex1 = cond::Program(Orientation(0));

// Plain settings tests of the lists.
inline constexpr auto DepPlainPostScript = cond::Program(PlainPostScript());
inline constexpr auto DepTaggedBinary = cond::Program(F("fOutputProtocol") == 3);
inline constexpr auto DepSendHeader = cond::Program(F("fSendHeader") != 0);
inline constexpr auto DepErrHandler = cond::Program(F("fErrHandler") != 0);
inline constexpr auto DepPJLEnd = cond::Program(PlainPostScript() && F("iPJLCommand") == 1);
// A font-download job (fDownloadingFont 1 or 2) has no document of its own to end: only its PJL job.
inline constexpr auto DepDocumentTrailer = cond::Program(F("fDownloadingFont") == 0);
inline constexpr auto DepControlD =
    cond::Program(PlainPostScript() && (F("ControlD") == 2 || F("ControlD") == 3));
inline constexpr auto DepXLIHalftone = cond::Program(F("iXLImode") == 1);
inline constexpr auto DepBookletOn = cond::Program(F("SSBooklet") == 1);
inline constexpr auto DepInterleave = cond::Program(F("iInterleaveCheckBox") == 1);
inline constexpr auto DepConfidential = cond::Program(F("iConfidentialPrint") == 1);
inline constexpr auto DepIPAddressOff = cond::Program(F("iIPAddressEnable") == 0);
inline constexpr auto DepIPAddressOn = cond::Program(F("iIPAddressEnable") == 1);
inline constexpr auto DepAccountNumber = cond::Program(F("iJobAccountEnable") == 1);

// Page start: what changed against the previous page.
consteval auto Changed(std::string_view name) { return InB(F(name)) != F(name); }
// The negative image's transfer: on the first physical page, when the paper, its custom size or
// its source changes, and on page 2 of a job with a different first page.
inline constexpr auto DepNegativeTransfer = cond::Program(
    F("fNegative") != 0 &&
    ((((F("iPhysicalPageNumber") == 1 || Changed("iPaperSize")) || (Changed("iPaperWidth") || Changed("iPaperHeight"))) ||
      Changed("iPaperSource")) ||
     (F("iPhysicalPageNumber") == 2 && F("iDiffFirstPaperCheckBox") == 1)));
// The main paper source: when it changed, and on the page where a different first page ends.
inline constexpr auto DepSourceChanged =
    cond::Program(Changed("iPaperSource") || (F("iDiffFirstPaperCheckBox") == 1 && SecondPage()));
inline constexpr auto DepPaperSizeChanged = cond::Program(F("iPaperSize") != 13 && Changed("iPaperSize"));
// The custom paper: when the paper became custom, or (from physical page 2 on) its size changed.
inline constexpr auto DepCustomSizeChanged = cond::Program(
    F("iPaperSize") == 13 &&
    (Changed("iPaperSize") ||
     (F("iPhysicalPageNumber") >= 2 && (Changed("iPSPaperWidth") || Changed("iPSPaperLength")))));
inline constexpr auto DepDuplexChanged = cond::Program(Changed("SSDuplex"));
inline constexpr auto DepResolutionChanged = cond::Program(Changed("iResolution"));

}  // namespace velq::model::lists
