// The built-in snippets: the pieces of the job stream that only the core can compute (DSC
// numbers, procset begin, screen, transfer functions, setup end, page setup, page save and
// restore, whole-job compression, sheet end).
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "model/setting_ids.h"
#include "platform/base/devmode.h"
#include "pscore/actions/action_list.h"
#include "pscore/output/filter_whole_job.h"
#include "pscore/output/formatter.h"
#include "pscore/draw/graphics_state.h"
#include "pscore/document/layout_page.h"
#include "pscore/actions/model_readers.h"
#include "pscore/actions/option_access.h"
#include "pscore/actions/resources_ids.h"
#include "pscore/pdev/pdev.h"
#include "pscore/pool/core_pool.h"
#include "pscore/output/writer.h"

namespace setting = velq::model::setting;

namespace velq::pscore {
namespace {

// Writes numbered pieces of the PostScript job whose content depends on settings, counters and
// page geometry. RunBuiltInSnippet picks the piece by text->dwLength, and the helpers read the
// current values through Settings(pdev), not through the settings image of the list. What one
// piece does is noted in the PDEV for later ones: fSetupWritten lets the setup end go out once,
// and the page counters and page flags steer sheet breaks. PageSave and PageRestore form a pair
// around a page and depend on the same two conditions.
constexpr INT kScreenFormatResource = 9;
// This and the screen resource are used as formats, so they pass through ResourceFormat before any
// printing.
constexpr INT kFormsFormatResource = 13;
// The first of a consecutive run of resources; iSpotFunction is added to it as an index.
constexpr INT kSpotFunctionResource = PSRES_SPOT_FIRST;

INT Get(const PDEV* pdev, INT id) { return GetSetting(Settings(pdev), id); }

// The text is not a format, so "%%EndSetup" keeps both percent signs, as DSC comments need.
void Write(PDEV* pdev, const char* text) { WriteString(pdev->out, text, kModePostScript); }

// Text that DSC comments carry: always decimal, whatever the binary-token mode.
void WriteDecimals(PDEV* pdev, const char* format, ...) {
  char text[128];
  va_list args;
  va_start(args, format);
  const size_t n = FormatText(text, sizeof text, format, args);
  va_end(args);
  // A result longer than the buffer is dropped whole, since writing n bytes would read past the
  // array.
  if (n <= sizeof text) WriteBytes(pdev->out, text, static_cast<DWORD>(n), kModePostScript);
}

// An fDSC of 1 is not enough; it takes fPerPage or an fDSC of 2 or more. The answer must stay the
// same between a page's save and its restore, or one would be written without the other.
bool PagesIndependent(const PDEV* pdev) { return Get(pdev, setting::fPerPage) != 0 || Get(pdev, setting::fDSC) > 1; }

const char* ProcsetName(const PDEV* pdev) { return IsEncapsulatedOutput(pdev) ? "QVZ_EPS_97" : "QVZ_PS_97"; }

// A PostScript resource used as a format for `count` integers: only "%d" and "%%" may appear in
// it, at most `count` of the former. NULL (and nothing to free) otherwise.
char* ResourceFormat(PDEV* pdev, INT id, int count) {
  DWORD length = 0;
  const CHAR* text = FindPSResource(pdev, id, &length);
  if (text == nullptr || length == 0) return nullptr;
  int directives = 0;
  // Checked because the text goes to WritePrintf with integer arguments only: a "%s" would read
  // one of them as a pointer.
  for (DWORD i = 0; i < length; ++i) {
    if (text[i] != '%') continue;
    // Also refuses a single percent sign at the very end.
    if (i + 1 >= length || (text[i + 1] != 'd' && text[i + 1] != '%')) return nullptr;
    if (text[i + 1] == 'd') ++directives;
    // Steps over the second character, so that "%%d" counts as a percent sign followed by a plain
    // d, not as a directive.
    ++i;
  }
  // Fewer directives than arguments are fine, as the surplus arguments are ignored.
  if (directives > count) return nullptr;
  // The resource comes with a length, so the copy adds the zero that a format needs. The caller
  // frees it with CoreHeapFree.
  auto* format = static_cast<char*>(CoreHeapAlloc(length + 1));
  if (format == nullptr) return nullptr;
  std::memcpy(format, text, length);
  format[length] = 0;
  return format;
}

// Unless the setup end was written: the page-independence flag and "%%EndSetup".
void EndSetup(PDEV* pdev) {
  // Both SetupEnd and PageSave come here, and whichever runs first writes the lines.
  if (pdev->fSetupWritten) return;
  // Snippet 19 tests fPP at the end of a sheet.
  if (PagesIndependent(pdev)) Write(pdev, "/fPP true def\n");
  pdev->fSetupWritten = TRUE;
  Write(pdev, "%%EndSetup\n");
}

void HalftoneScreen(PDEV* pdev) {
  if (Get(pdev, setting::iOutputDestination) == 2 || Get(pdev, setting::iMacroMode) != 0 ||
      (pdev->out.dwJobFlags & kJobEpsPrinting) != 0 || Get(pdev, setting::fDSC) == 2) {
    return;
  }
  const INT frequency = Get(pdev, setting::iScreenFrequency);
  const INT angle = Get(pdev, setting::iScreenAngle);
  const INT spot = Get(pdev, setting::iSpotFunction);
  // Only the spot functions that exist: anything else keeps the printer's own screen.
  if (spot < 0 || spot > PSRES_SPOT_LAST - PSRES_SPOT_FIRST) return;
  INT defaultFrequency = 0, defaultAngle = 0;
  GetDefaultScreen(Settings(pdev), &defaultFrequency, &defaultAngle);
  // The settings hold tenths and the defaults whole units: a default frequency of 60 matches a
  // setting of 600. When nothing differs, the printer's own screen stays.
  if (frequency == defaultFrequency * 10 && angle == defaultAngle * 10 && spot == 0) return;
  // Each of the three pieces has its own guard, so an error in one does not skip the others. These
  // guards are written whatever fStoppedGuard says.
  OpenGuard(pdev);
  // Goes before the setscreen line, which uses _QvzSpot.
  SendPSResource(pdev, kSpotFunctionResource + spot);
  CloseGuard(pdev);
  OpenGuard(pdev);
  WritePrintf(pdev->out, "%d 10 div %d 10 div _QvzSpot setscreen\n", frequency, angle);
  CloseGuard(pdev);
  OpenGuard(pdev);
  if (char* format = ResourceFormat(pdev, kScreenFormatResource, 4)) {
    WritePrintf(pdev->out, format, frequency, angle, frequency, angle);
    CoreHeapFree(format);
  }
  CloseGuard(pdev);
}

void TransferFunctions(PDEV* pdev) {
  if (pdev->fEncapsulated || Get(pdev, setting::iColourAtDriver) != 0) return;
  // The levels are shifted by 50, so a setting of 0 is written as 50.
  const INT r = Get(pdev, setting::iRedLevel) + 50, g = Get(pdev, setting::iGreenLevel) + 50;
  const INT b = Get(pdev, setting::iBlueLevel) + 50, contrast = Get(pdev, setting::iContrast) + 50;
  const INT bright = Get(pdev, setting::iBright) + 50;
  CoreOutput& out = pdev->out;
  if (JobCopy(pdev)->dm.dmColor != DMCOLOR_MONOCHROME) {
    // currentcolortransfer leaves the red, green, blue and gray procedures on the stack, and each
    // text keeps one and chains it after the new adjustment. Three pops keep red; "4 -1 roll"
    // first turns the order into green, blue, gray, red, so that green is kept; "4 -2 roll" keeps
    // blue and "4 1 roll" gray. Nothing is set until all four are built, so each text reads the
    // old procedures.
    WritePrintf(out,
                "[{%d lvsh %d cont %d lvsh} /exec load currentcolortransfer pop pop pop /exec load] cvx\n", r,
                contrast, bright);
    WritePrintf(out,
                "[{%d lvsh %d cont %d lvsh} /exec load currentcolortransfer 4 -1 roll pop pop pop /exec load] cvx\n",
                g, contrast, bright);
    WritePrintf(out,
                "[{%d lvsh %d cont %d lvsh} /exec load currentcolortransfer 4 -2 roll pop pop pop /exec load] cvx\n",
                b, contrast, bright);
    // Gray belongs to no single colour, so it takes only contrast and brightness.
    WritePrintf(out, "[{%d cont %d lvsh} /exec load currentcolortransfer 4 1 roll pop pop pop /exec load] cvx\n",
                contrast, bright);
    Write(pdev, "setcolortransfer\n");
  } else {
    WritePrintf(out, "[{%d cont %d lvsh} /exec load currenttransfer /exec load] cvx settransfer\n", contrast, bright);
  }
}

// The end of the setup; after a reset during a document, the sheet or side the new settings need.
void SetupEnd(PDEV* pdev) {
  PageCounters& c = pdev->counters;
  if ((pdev->out.dwJobFlags & kJobContinued) != 0 && (pdev->out.dwPageFlags & kPageNewSheet) != 0) {
    // A sheet with some of its n-up slots filled is put out before the new settings apply.
    if (c.iNupSlot != 0) Write(pdev, "showpage\r\n");
    if ((pdev->out.dwPageFlags & kPageNewSide) != 0) {
      // Leaving duplex: a blank back when the sides since the last such reset end on a front
      // side, so that the next page starts a new sheet; sides that fill whole sheets need none.
      // The sheet count grows by two for every side (once as it begins, once as it ends).
      if ((((c.iSheetCount - c.iLastResetSheet) / 2) & 1) != 0) Write(pdev, "showpage\r\n");
      // Later resets count from here. With a last reset at 0, a count of 2 is one side and needs
      // the blank back, while 4 is two sides and needs none.
      c.iLastResetSheet = c.iSheetCount;
    }
  }
  EndSetup(pdev);
}

void PageSetup(PDEV* pdev) {
  PageCounters& c = pdev->counters;
  const bool firstOnSheet = c.iNupSlot == 0;
  if (Get(pdev, setting::iMacroMode) != 1) {
    WritePrintf(pdev->out, "/iRes %d def\n", UnitResolution(pdev));
    WritePrintf(pdev->out, "/NupPage %d def\n", c.iNupSlot);
    // Only the first page on a sheet sets the orientation, which the sheet's other pages then
    // share.
    if (firstOnSheet) c.iSheetOrientation = Get(pdev, setting::iOrientation);
    Write(pdev, "startpage\n");
  }
  WritePrintf(pdev->out, "%d select_cspace\n", Get(pdev, setting::iColourModel));
  INT columns = 1, rows = 1;
  GetNupLayout(Settings(pdev), pdev->fNupByModel, &columns, &rows);
  // With several pages to a sheet only the first one fills the background, as a later fill could
  // cover pages already drawn.
  if (Get(pdev, setting::fNegative) != 0 && (firstOnSheet || columns * rows == 1)) {
    Write(pdev, "gs clippath 1 g fill gr\n");
  }
  LayoutPage(pdev);
  if (pdev->fColourMap) {
    Write(pdev, "gs clippath ");
    // SetDeviceColor changes the recorded colour, but this colour is meant only for the fill
    // between gs and gr. The record is put back so that it matches what holds after gr.
    const ULONG kept = pdev->gs.ulColor;
    const ULONG white = 0xFFFFFF;
    SetDeviceColor(pdev, &white);
    pdev->gs.ulColor = kept;
    Write(pdev, "fill gr\n");
  }
}

void OverlayHeader(PDEV* pdev) {
  const INT size = Get(pdev, setting::iMacroFileSize);
  // Only the first page sends the header, and only when the overlay has a size.
  if (pdev->header.iPageCount > 1 || size == 0) return;
  if (char* format = ResourceFormat(pdev, kFormsFormatResource, 6)) {
    const ImageableArea& a = pdev->imageableArea;
    // Blocks of 16000 bytes rounded up, plus two: a size of 40000 gives 55999 / 16000 = 3, and so
    // 5. The sum is made in 64 bits because a size near INT_MAX would overflow.
    const INT blocks = static_cast<INT>((int64_t{size} + 15999) / 16000 + 2);
    const INT width = static_cast<INT>((int64_t{a.lImageableWidth} - a.lLeft) >> 8);
    const INT length = static_cast<INT>((int64_t{a.lImageableLength} - a.lTop) >> 8);
    WritePrintf(pdev->out, format, 16000, blocks, 0, 0, width, length);
    CoreHeapFree(format);
  }
  // Both marks are set even when the format could not be used and no header was written.
  SetSetting(Settings(pdev), setting::fOverlayAsForm, 1);
  pdev->out.dwPageFlags |= kPageOverlaySent;
}

void PageRestore(PDEV* pdev) {
  if (!PagesIndependent(pdev)) return;
  // Comes before the restore, because PostScript's restore undoes what was defined since the save.
  if (pdev->lpSavedStates != nullptr) FlushFonts(pdev);
  if ((pdev->out.dwPageFlags & kPageListsOff) == 0) Write(pdev, "PageSV restore\n");
}

void PageSave(PDEV* pdev) {
  // The setup must be closed before the first page's save; on later pages this writes nothing.
  EndSetup(pdev);
  if (PagesIndependent(pdev) && (pdev->out.dwPageFlags & kPageListsOff) == 0) Write(pdev, "/PageSV save def\n");
}

}  // namespace

// Snippets obey the same encapsulation mark as texts in WriteActionText. The flag was taken when
// the run began, while ProcsetName looks at the settings anew.
void RunBuiltInSnippet(PDEV* pdev, const ACTIONTEXT* text) {
  if ((text->dwFlags & ACTIONTEXT_NOT_ENCAPSULATED) != 0 && pdev->fEncapsulated) return;
  const ImageableArea& a = pdev->imageableArea;
  switch (text->dwLength) {
    case 0:
      Write(pdev, "%%Creator: QVZ PS NT");
      Write(pdev, "\r\n");
      break;
    case 1:
      // The values have 8 fraction bits, which the shift drops. The far edges are position plus
      // size: a left of 4608 and a width of 152064 give 156672 >> 8 = 612. No line end is written,
      // so the list has to supply it.
      WriteDecimals(pdev, "%d %d %d %d", a.lLeft >> 8, a.lTop >> 8,
                    static_cast<INT>((int64_t{a.lLeft} + a.lImageableWidth) >> 8),
                    static_cast<INT>((int64_t{a.lTop} + a.lImageableLength) >> 8));
      break;
    case 2:
      if (Get(pdev, setting::fSendHeader) != 0) break;
      Write(pdev, IsEncapsulatedOutput(pdev) ? "%%IncludeResource: procset QVZ_EPS_97\n"
                                             : "%%IncludeResource: procset QVZ_PS_97\n");
      break;
    case 3:
      // Leaves two dictionaries open, with userdict on top, so definitions that follow go into
      // userdict and not into the procset.
      WriteString(pdev->out, ProcsetName(pdev), kModePostScript);
      Write(pdev, " begin\n");
      Write(pdev, "userdict begin\n");
      if (Get(pdev, setting::fErrHandler) != 0) Write(pdev, "/ErrHandler where {pop ErrHandler} if\n");
      break;
    case 4: HalftoneScreen(pdev); break;
    case 5: TransferFunctions(pdev); break;
    case 6: SetupEnd(pdev); break;
    case 7: {
      // Without logical page lists the count is still one behind the page being started: a count
      // of 4 gives "5 5", and with such lists "4 4".
      const INT page = pdev->counters.iLogicalPageCount + (HasLogicalPageLists(Settings(pdev)) ? 0 : 1);
      WriteDecimals(pdev, "%d %d", page, page);
      break;
    }
    case 8: PageSetup(pdev); break;
    case 10: OverlayHeader(pdev); break;
    case 11: PageRestore(pdev); break;
    case 12: PageSave(pdev); break;
    case 13: WriteDecimals(pdev, "%d\n", pdev->counters.iLogicalPageCount); break;
    case 14:
      if (Get(pdev, setting::fDSC) != 0) WriteFontComments(pdev, TRUE);
      break;
    case 15: FlushOutput(pdev->out); break;
    case 16:
      pdev->out.fCompressionRequested = TRUE;
      StartWholeJobCompression(pdev->out);
      break;
    case 17: EndWholeJobCompression(pdev->out); break;
    case 19:
      // Where fPP is true the braces run nothing, since PageRestore ends such pages; otherwise a
      // grestore does. The sheet itself is shown only when the n-up slot is 0.
      Write(pdev, " fPP{}{grestore}ifelse\n");
      if (pdev->counters.iNupSlot == 0) Write(pdev, " showpage\n");
      break;
    default: break;  // 9, 18 and others write nothing
  }
}

}  // namespace velq::pscore
