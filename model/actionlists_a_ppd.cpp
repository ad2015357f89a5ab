// The family-A device setup: paper source, page size, duplex and resolution as setpagedevice
// commands, all of them at the start of the document and, at the start of each page, each one
// only when its setting changed against the previous page.
#include "model/actionlists_a.h"
#include "model/actionlists_a_build.h"
#include "model/actionlists_a_programs.h"

namespace {

using namespace velq::model::lists;

// The paper sources by the stored source value: (MediaPosition, ManualFeed).
#define VELQ_SOURCES(field)                                                                           \
  Select<field, "<</DeferredMediaSelection true /MediaPosition 9 /ManualFeed false>> setpagedevice\r\n", \
         "<</DeferredMediaSelection true /MediaPosition 3 /ManualFeed false>> setpagedevice\r\n",        \
         "<</DeferredMediaSelection true /MediaPosition 2 /ManualFeed true>> setpagedevice\r\n",         \
         "<</DeferredMediaSelection true /MediaPosition 0 /ManualFeed false>> setpagedevice\r\n",        \
         "<</DeferredMediaSelection true /MediaPosition 1 /ManualFeed false>> setpagedevice\r\n",        \
         "<</DeferredMediaSelection true /MediaPosition 4 /ManualFeed false>> setpagedevice\r\n",        \
         "<</DeferredMediaSelection true /MediaPosition 5 /ManualFeed false>> setpagedevice\r\n",        \
         "<</DeferredMediaSelection true /MediaPosition 7 /ManualFeed false>> setpagedevice\r\n">()

// The # operator turns the arguments into text as written, so they must be plain numbers:
// VELQ_PAGE(612, 792) yields /PageSize [612 792], while a named constant would put its name into
// the command.
#define VELQ_PAGE(w, l) "<</DeferredMediaSelection true /PageSize [" #w " " #l "] /ImagingBBox null>> setpagedevice\r\n"
// The page sizes in points by the stored paper row (row 13, the custom paper, has its own command).
constexpr ACTIONENTRY PageSizeByRow() {
  // A string's position is its iPaperSize value, so the order must not change: row 6 gives 595 by
  // 842, row 12 gives 284 by 420. Row 13 holds only a line end, which keeps rows 14 to 23 in
  // place; both conditions that lead here exclude 13.
  return Select<"iPaperSize", VELQ_PAGE(612, 792), VELQ_PAGE(612, 1008), VELQ_PAGE(792, 1224), VELQ_PAGE(522, 756),
                VELQ_PAGE(396, 612), VELQ_PAGE(612, 936), VELQ_PAGE(595, 842), VELQ_PAGE(842, 1191),
                VELQ_PAGE(420, 595), VELQ_PAGE(297, 420), VELQ_PAGE(729, 1032), VELQ_PAGE(516, 729),
                VELQ_PAGE(284, 420), "\r\n", VELQ_PAGE(396, 612), VELQ_PAGE(612, 792), VELQ_PAGE(420, 595),
                VELQ_PAGE(595, 842), VELQ_PAGE(516, 729), VELQ_PAGE(396, 612), VELQ_PAGE(612, 792),
                VELQ_PAGE(420, 595), VELQ_PAGE(595, 842), VELQ_PAGE(516, 729)>();
}
#undef VELQ_PAGE

constexpr DWORD kOpenGuard = ACTIONTEXT_OPEN_GUARD;
constexpr DWORD kCloseGuard = ACTIONTEXT_CLOSE_GUARD;

// The custom paper in points (the graphics DLL's answer to 1001 fills them in).
constexpr ACTIONENTRY kCustomPageSize[] = {
    Text<"<</DeferredMediaSelection true /PageSize [", kOpenGuard>(),
    Decimal<"iPSPaperWidth">(),
    Text<" ">(),
    Decimal<"iPSPaperLength">(),
    Text<"] /ImagingBBox null>> setpagedevice\r\n", kCloseGuard>(),
    ActionReturn(),
};
constexpr ACTIONENTRY kStandardPageSize[] = {PageSizeByRow(), ActionReturn()};
// The members are the program, the list for true and the list for false: iPaperSize 13 writes the
// custom command, other values go to the table.
constexpr ACTIONCONDITION kPageSize{DepIsCustomPaperSize.data(), kCustomPageSize, kStandardPageSize};

constexpr ACTIONENTRY kDuplexPortrait[] = {
    Select<"SSDuplex", "<</Duplex false /Tumble false>> setpagedevice\r\n", "<</Duplex true /Tumble false>> setpagedevice\r\n",
           "<</Duplex true /Tumble true>> setpagedevice\r\n", "<</Duplex true /Tumble false>> setpagedevice\r\n">(),
    ActionReturn()};
// Landscape swaps Tumble for the two-sided values, because the page is turned on the sheet and the
// binding edge turns with it: SSDuplex 1 gives Tumble false in portrait and true here, 2 the
// reverse, and 3 goes with 1.
constexpr ACTIONENTRY kDuplexLandscape[] = {
    Select<"SSDuplex", "<</Duplex false /Tumble false>> setpagedevice\r\n", "<</Duplex true /Tumble true>> setpagedevice\r\n",
           "<</Duplex true /Tumble false>> setpagedevice\r\n", "<</Duplex true /Tumble true>> setpagedevice\r\n">(),
    ActionReturn()};
constexpr ACTIONCONDITION kDuplex{DepDuplex1.data(), kDuplexPortrait, kDuplexLandscape};

constexpr ACTIONENTRY Resolution() {
  return Select<"iResolution", "<< /HWResolution [600 600] >> setpagedevice\r\n",
                "<< /HWResolution [300 300] >> setpagedevice\r\n">();
}

// Holds the same commands as kMainSource but picks by iDiffFirstPaperSource; only the document
// start uses it, when iDiffFirstPaperCheckBox is 1.
constexpr ACTIONENTRY kFirstSource[] = {VELQ_SOURCES("iDiffFirstPaperSource"), ActionReturn()};
constexpr ACTIONENTRY kMainSource[] = {VELQ_SOURCES("iPaperSource"), ActionReturn()};
constexpr ACTIONCONDITION kDocumentSource{DepDiffCheck.data(), kFirstSource, kMainSource};

// Page start: each command when its setting changed.
constexpr ACTIONCONDITION kPageSource{DepSourceChanged.data(), kMainSource, nullptr};
constexpr ACTIONCONDITION kPageCustomSize{DepCustomSizeChanged.data(), kCustomPageSize, nullptr};
// This and kPageCustomSize cannot both fire, as one excludes iPaperSize 13 and the other needs it.
// A change from 13 to 6 writes 595 by 842 once; with a null false list, an unchanged size writes
// nothing.
constexpr ACTIONCONDITION kPageStandardSize{DepPaperSizeChanged.data(), kStandardPageSize, nullptr};
constexpr ACTIONENTRY kDuplexChanged[] = {ActionIf(&kDuplex), ActionReturn()};
constexpr ACTIONCONDITION kPageDuplex{DepDuplexChanged.data(), kDuplexChanged, nullptr};
constexpr ACTIONENTRY kResolutionChanged[] = {Resolution(), ActionReturn()};
constexpr ACTIONCONDITION kPageResolution{DepResolutionChanged.data(), kResolutionChanged, nullptr};

#undef VELQ_SOURCES

}  // namespace

// A const at namespace scope is local to its file unless first declared extern, so this line lets
// other files refer to the list.
extern const ACTIONENTRY ActStartDocPPD[];
// Callback 1001 has to come before the page size, since the custom command prints the
// iPSPaperWidth and iPSPaperLength it fills in.
constexpr ACTIONENTRY ActStartDocPPD[] = {
    ActionIf(&kDocumentSource),
    Callback<1001, 0>(),
    // The page size is written twice.
    ActionIf(&kPageSize),
    ActionIf(&kPageSize),
    ActionIf(&kDuplex),
    Resolution(),
    ActionReturn(),
};

extern const ACTIONENTRY ActStartPagePPD[];
// Callback 1001 precedes the size tests because DepCustomSizeChanged compares the values it fills
// in. After a different first page, iPaperSource is sent even if unchanged, since the document
// start sent iDiffFirstPaperSource: at extra integer 1, or at 2 when iDuplex is nonzero and
// iDiffFirstDuplex is 1.
constexpr ACTIONENTRY ActStartPagePPD[] = {
    ActionIf(&kPageSource),
    Callback<1001, 0>(),
    ActionIf(&kPageCustomSize),
    ActionIf(&kPageStandardSize),
    ActionIf(&kPageDuplex),
    ActionIf(&kPageResolution),
    ActionReturn(),
};

// The empty groups.
extern const ACTIONENTRY ActPrologPPD[], ActEndPagePPD[], ActEndDocPPD[], ActAbortDocPPD[];
constexpr ACTIONENTRY ActPrologPPD[] = {ActionReturn()};
constexpr ACTIONENTRY ActEndPagePPD[] = {ActionReturn()};
constexpr ACTIONENTRY ActEndDocPPD[] = {ActionReturn()};
constexpr ACTIONENTRY ActAbortDocPPD[] = {ActionReturn()};
