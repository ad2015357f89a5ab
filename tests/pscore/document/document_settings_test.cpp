// Settings that change the job stream: each one changes the PJL header lines and the device setup
// lines the model's lists give it (and nothing else in the header), and the job still renders.
// Printer options (finisher, duplex unit, drawers, copier disk) are the printer's printer data.
#include <map>

#include "model/psl2data.h"
#include "tests/pscore/fixtures/document_jobs_fixture.h"

namespace velq::pscore::test {
namespace {

// The header's lines by their PJL variable, in the order the header writes them.
const char* const kOrder[] = {"JOB",        "JOBBOOKLET", "OUTTRAY",    "OUTFACEMODE",     "JOBORDER",
                              "JOBSTAPLE",  "RET",        "ECONOMODE",  "HALFTONEENHANCE", "RESOLUTION",
                              "BINDING",    "ORIENTATION", "INTERLEAVE", "SUSPEND",        "SUSPENDKEY",
                              "NOTIFYJOBEND", "USERNAME", "IPADDRESS",  "JOBNAME",         "DRIVERNAME",
                              "STARTTIME",  "TANDEM",     "ACCOUNTNUMBER", "ENTER"};

// The map sorts by key, so the written order comes from kOrder through Header. Five of kOrder's
// variables (SUSPENDKEY, USERNAME, IPADDRESS, STARTTIME, ACCOUNTNUMBER) have no entry because a
// default job writes no line for them. Spacing around the equals sign and the line endings differ
// between entries and are compared byte for byte, so they must not be evened out.
std::map<std::string, std::string> DefaultLines() {
  return {{"JOB", "@PJL JOB\n"},
          {"JOBBOOKLET", "@PJL SET JOBBOOKLET = OFF\r\n"},
          {"OUTTRAY", "@PJL SET OUTTRAY = TRAY1\r\n"},
          {"OUTFACEMODE", "@PJL SET OUTFACEMODE = FACEUP\r\n"},
          {"JOBORDER", "@PJL SET JOBORDER = ORDERNTO1\r\n"},
          {"JOBSTAPLE", "@PJL SET JOBSTAPLE=STAPLENON\r\n"},
          {"RET", "@PJL SET RET = ON\r\n"},
          {"ECONOMODE", "@PJL SET ECONOMODE = OFF\r\n"},
          {"HALFTONEENHANCE", "@PJL SET HALFTONEENHANCE = OFF\r\n"},
          {"RESOLUTION", "@PJL SET RESOLUTION = 600\r\n"},
          {"BINDING", "@PJL SET BINDING=SHORTEDGE\r\n"},
          {"ORIENTATION", "@PJL SET ORIENTATION = PORTRAIT\r\n"},
          {"INTERLEAVE", "@PJL SET INTERLEAVE = OFF\r\n"},
          {"SUSPEND", "@PJL SET SUSPEND=OFF\r\n"},
          {"NOTIFYJOBEND", "@PJL SET NOTIFYJOBEND=OFF\r\n"},
          {"JOBNAME", "@PJL SET JOBNAME=\"Test Job\"\r\n"},
          {"DRIVERNAME", "@PJL SET DRIVERNAME=\"\"\r\n"},
          {"TANDEM", "@PJL SET TANDEM=OFF\r\n"},
          {"ENTER", "@PJL ENTER LANGUAGE = POSTSCRIPT \n"}};
}

// The default header with some lines replaced or added (a value may hold several lines).
std::vector<std::string> Header(const std::map<std::string, std::string>& changes) {
  std::map<std::string, std::string> lines = DefaultLines();
  // A changed key replaces the default or adds a line. The loop below walks kOrder, so a key that
  // is not in that list is dropped without a word; a new variable must be added there too.
  for (const auto& [key, value] : changes) lines[key] = value;
  std::vector<std::string> header;
  for (const char* key : kOrder) {
    // For a variable with neither a default nor a change, operator[] inserts an empty string, and
    // the inner loop then adds no line.
    const std::string& text = lines[key];
    for (size_t at = 0; at < text.size();) {
      // Each value must end in a newline, because the loop advances by stepping past the one it
      // finds. The two-line INTERLEAVE value of the transparency case has its first newline at 28:
      // characters 0 to 28 become one header line, and the next search starts at 29.
      const size_t nl = text.find('\n', at);
      header.push_back(text.substr(at, nl + 1 - at));
      at = nl + 1;
    }
  }
  return header;
}

// Width and length are whole points, so Letter is 612 by 792 and A4 is 595 by 842.
std::string PageSizeLine(int w, int l) {
  return "<</DeferredMediaSelection true /PageSize [" + std::to_string(w) + " " + std::to_string(l) +
         "] /ImagingBBox null>> setpagedevice";
}
// The position is the number written to the stream, not the value of dmDefaultSource: in the cases
// below source 1 becomes position 0, and source 2 becomes position 4 when the drawer is fitted.
std::string Source(int position, bool manual) {
  return "<</DeferredMediaSelection true /MediaPosition " + std::to_string(position) + " /ManualFeed " +
         (manual ? "true" : "false") + ">> setpagedevice";
}
// Tumble is relative to the sheet's own orientation, not to the way the page is read. Long edge
// duplex therefore has it off in portrait and on in landscape.
std::string Duplex(bool duplex, bool tumble) {
  return std::string("<</Duplex ") + (duplex ? "true" : "false") + " /Tumble " + (tumble ? "true" : "false") +
         ">> setpagedevice";
}

// The document setup's device lines: source, page size twice, duplex, resolution.
std::vector<std::string> Setup(const std::string& source, const std::string& size, const std::string& duplex) {
  // The resolution is fixed at 600, so a case that changes it must list its lines itself instead
  // of calling this.
  return {"%%BeginSetup", source, size, size, duplex, "<< /HWResolution [600 600] >> setpagedevice", "%%EndSetup"};
}

// The dmFields bit tells the reader of a DEVMODE that the public member holds a value, so a case
// sets it along with the member. The bit is ORed in to keep those already there. Private fields go
// through SetField or SetText and need no bit here.
void Public(_CDEVMODE* dm, DWORD field) { dm->dm.dmFields |= field; }

// The cases fill this by position, so a new member belongs at the end with a default. An empty
// printer edit leaves the printer's options alone, and an empty header map demands the unchanged
// default header. The last three members serve only the render check.
struct SettingCase {
  const char* name;
  Edit settings;
  Edit printer;
  std::map<std::string, std::string> header;  // the lines that differ from the default header
  std::vector<std::string> setup;              // lines of the document setup, in order
  int copies = 1;
  PageSize size = kLetterAt36;
  bool marks = true;  // the page mark stays where a portrait Letter page has it
};

// The threshold halftone of the XLI mode, from the model's cell.
std::string XliHalftone() {
  // A type 3 halftone needs one threshold for each cell of its width times height, here 12 times
  // 12, or 144 bytes written as 288 hex digits.
  std::string line = "<< /HalftoneType 3 /Width 12 /Height 12 /Thresholds <";
  static const char kDigits[] = "0123456789ABCDEF";
  // The high half of the byte goes first, so 0x3C becomes "3C". The digits are upper case because
  // the line is compared as text.
  for (BYTE b : XliHalftoneThresholds) line += {kDigits[b >> 4], kDigits[b & 0xF]};
  return line + "> >> sethalftone";
}

// These three strings are built at run time and kCases copies them. Within one source file such
// objects are initialized in the order of their definition, so they must stay above the table.
const std::string kLetter = PageSizeLine(612, 792);
// Position 9 is what a job gets when it names no source, and also what it falls back to when it
// asks for tray 3 on a printer without the drawer.
const std::string kAuto = Source(9, false);
const std::string kSimplex = Duplex(false, false);

// A case that depends on an option comes with the printer edit that provides it, and the tray 3
// and duplex cases also have a twin without the option that must fall back to the default lines.
// Render sizes are in pixels at 36 per inch: booklet paper of 396 by 612 points gives 198 by 306.
const SettingCase kCases[] = {
    {"A4", [](_CDEVMODE* dm) { dm->dm.dmPaperSize = 9, Public(dm, DM_PAPERSIZE); }, nullptr, {},
     Setup(kAuto, PageSizeLine(595, 842), kSimplex), 1, kA4At36},
    {"tray 1", [](_CDEVMODE* dm) { dm->dm.dmDefaultSource = 1, Public(dm, DM_DEFAULTSOURCE); }, nullptr, {},
     Setup(Source(0, false), kLetter, kSimplex)},
    {"bypass tray, manual", [](_CDEVMODE* dm) { dm->dm.dmDefaultSource = 4, Public(dm, DM_DEFAULTSOURCE); }, nullptr,
     {}, Setup(Source(2, true), kLetter, kSimplex)},
    {"tray 3 with its drawer", [](_CDEVMODE* dm) { dm->dm.dmDefaultSource = 2, Public(dm, DM_DEFAULTSOURCE); },
     [](_CDEVMODE* p) { SetField(p, "fDrawerUnit", 1); }, {}, Setup(Source(4, false), kLetter, kSimplex)},
    {"tray 3 without a drawer", [](_CDEVMODE* dm) { dm->dm.dmDefaultSource = 2, Public(dm, DM_DEFAULTSOURCE); },
     nullptr, {}, Setup(kAuto, kLetter, kSimplex)},
    {"landscape",
     [](_CDEVMODE* dm) { dm->dm.dmOrientation = DMORIENT_LANDSCAPE, Public(dm, DM_ORIENTATION); },
     nullptr, {{"ORIENTATION", "@PJL SET ORIENTATION = LANDSCAPE\r\n"}}, Setup(kAuto, kLetter, kSimplex), 1,
     kLetterAt36, false},
    {"duplex, long edge", [](_CDEVMODE* dm) { dm->dm.dmDuplex = DMDUP_VERTICAL, Public(dm, DM_DUPLEX); }, nullptr,
     {}, Setup(kAuto, kLetter, Duplex(true, false))},
    {"duplex, short edge", [](_CDEVMODE* dm) { dm->dm.dmDuplex = DMDUP_HORIZONTAL, Public(dm, DM_DUPLEX); }, nullptr,
     {{"BINDING", "@PJL SET BINDING=LONGEDGE\r\n"}}, Setup(kAuto, kLetter, Duplex(true, true))},
    {"landscape duplex",
     [](_CDEVMODE* dm) {
       // This is the same duplex value as in the portrait long edge case, but landscape turns
       // Tumble on and moves the binding from SHORTEDGE to LONGEDGE, so two header lines change.
       dm->dm.dmDuplex = DMDUP_VERTICAL, dm->dm.dmOrientation = DMORIENT_LANDSCAPE;
       Public(dm, DM_DUPLEX | DM_ORIENTATION);
     },
     nullptr,
     {{"ORIENTATION", "@PJL SET ORIENTATION = LANDSCAPE\r\n"}, {"BINDING", "@PJL SET BINDING=LONGEDGE\r\n"}},
     Setup(kAuto, kLetter, Duplex(true, true)), 1, kLetterAt36, false},
    {"duplex without the unit", [](_CDEVMODE* dm) { dm->dm.dmDuplex = DMDUP_VERTICAL, Public(dm, DM_DUPLEX); },
     [](_CDEVMODE* p) { SetField(p, "iDuplexUnit", 0); }, {}, Setup(kAuto, kLetter, kSimplex)},
    {"booklet paper", [](_CDEVMODE* dm) { dm->dm.dmPaperSize = 257, Public(dm, DM_PAPERSIZE); }, nullptr,
     {{"JOBBOOKLET", "@PJL SET JOBBOOKLET = ON\r\n"}}, Setup(kAuto, PageSizeLine(396, 612), Duplex(true, false)), 1,
     {198, 306}, false},
    // A pamphlet becomes duplex 3 through the write callback, after the booklet line.
    {"pamphlet paper", [](_CDEVMODE* dm) { dm->dm.dmPaperSize = 262, Public(dm, DM_PAPERSIZE); }, nullptr,
     {{"JOBBOOKLET", "@PJL SET JOBBOOKLET = ON\r\n"}}, Setup(kAuto, PageSizeLine(396, 612), Duplex(true, false)),
     1, {198, 306}, false},
    {"staple left", [](_CDEVMODE* dm) { SetField(dm, "iStaple", 1); },
     [](_CDEVMODE* p) { SetField(p, "iFinisherUnit", 2); }, {{"JOBSTAPLE", "@PJL SET JOBSTAPLE=STAPLELEFT\r\n"}},
     Setup(kAuto, kLetter, kSimplex)},
    {"staple, right edge binding",
     [](_CDEVMODE* dm) {
       // The staple line reads STAPLELEFT here just as in the portrait case with iStaple 1; the
       // RIGHTEDGE binding is what tells the two apart.
       SetField(dm, "iStaple", 2), dm->dm.dmOrientation = DMORIENT_LANDSCAPE;
       Public(dm, DM_ORIENTATION);
     },
     [](_CDEVMODE* p) { SetField(p, "iFinisherUnit", 2); },
     {{"JOBSTAPLE", "@PJL SET JOBSTAPLE=STAPLELEFT\r\n"},
      {"BINDING", "@PJL SET BINDING=RIGHTEDGE\r\n"},
      {"ORIENTATION", "@PJL SET ORIENTATION = LANDSCAPE\r\n"}},
     Setup(kAuto, kLetter, kSimplex), 1, kLetterAt36, false},
    {"staple, long edge binding", [](_CDEVMODE* dm) { SetField(dm, "iStaple", 5); },
     [](_CDEVMODE* p) { SetField(p, "iFinisherUnit", 3); },
     {{"JOBSTAPLE", "@PJL SET JOBSTAPLE=STAPLEBOTH\r\n"}, {"BINDING", "@PJL SET BINDING=LONGEDGE\r\n"}},
     Setup(kAuto, kLetter, kSimplex)},
    {"copies", [](_CDEVMODE* dm) { dm->dm.dmCopies = 3, Public(dm, DM_COPIES); }, nullptr, {},
     {"%%Page:1 1", "3 #C", "%%Page:2 2", "3 #C"}, 3},
    {"confidential print with a PIN",
     [](_CDEVMODE* dm) { SetField(dm, "iConfidentialPrint", 1), SetText(dm, "szPassword", "12345"); }, nullptr,
     {{"SUSPEND", "@PJL SET SUSPEND=CONFIDENTIAL\r\n"}, {"SUSPENDKEY", "@PJL SET SUSPENDKEY=\"12345\"\r\n"}},
     Setup(kAuto, kLetter, kSimplex)},
    {"account number",
     [](_CDEVMODE* dm) { SetField(dm, "iJobAccountEnable", 1), SetText(dm, "szJobAccountNumber", "54321"); },
     nullptr, {{"ACCOUNTNUMBER", "@PJL SET ACCOUNTNUMBER=\"54321\"\r\n"}}, Setup(kAuto, kLetter, kSimplex)},
    {"job end notification to an address and port",
     [](_CDEVMODE* dm) {
       // Both switches are set: the first turns the NOTIFYJOBEND line on, and the second goes with
       // the address, which has no line in the default header. The port stays inside the same
       // quoted string.
       SetField(dm, "iNotifyJobEnd", 1), SetField(dm, "iIPAddressEnable", 1);
       SetText(dm, "szIPAddress", "10.1.2.3:9100");
     },
     nullptr,
     {{"NOTIFYJOBEND", "@PJL SET NOTIFYJOBEND=ON\r\n"}, {"IPADDRESS", "@PJL SET IPADDRESS=\"10.1.2.3:9100\"\r\n"}},
     Setup(kAuto, kLetter, kSimplex)},
    {"job identity",
     [](_CDEVMODE* dm) {
       // The user name and the start time are stored as complete PJL lines, line ending included,
       // and must appear unchanged.
       SetText(dm, "szUserName", "@PJL SET USERNAME=\"jane\"\r\n");
       SetText(dm, "szStartTime", "@PJL SET STARTTIME=\"2024/03/07,09:05:00\"\r\n");
       // The driver name is stored bare, and the header puts it between the quotes that are empty
       // by default.
       SetText(dm, "szDriverName", "TOVAR QN-410 PS");
     },
     nullptr,
     {{"USERNAME", "@PJL SET USERNAME=\"jane\"\r\n"},
      {"STARTTIME", "@PJL SET STARTTIME=\"2024/03/07,09:05:00\"\r\n"},
      {"DRIVERNAME", "@PJL SET DRIVERNAME=\"TOVAR QN-410 PS\"\r\n"}},
     Setup(kAuto, kLetter, kSimplex)},
    {"transparency inserts",
     [](_CDEVMODE* dm) {
       // The choice and the source give two adjacent PJL lines. INTERLEAVESRC has no key in
       // kOrder, so both lines sit in the INTERLEAVE value.
       SetField(dm, "iInterleaveCheckBox", 1), SetField(dm, "iInterRadioList", 1);
       SetField(dm, "iInterleaveSource", 7);
     },
     nullptr, {{"INTERLEAVE", "@PJL SET INTERLEAVE = BLANK\r\n@PJL SET INTERLEAVESRC = LCC\r\n"}},
     Setup(kAuto, kLetter, kSimplex)},
    {"output tray, face down, first page first",
     [](_CDEVMODE* dm) {
       // The values are chosen to differ from the defaults TRAY1, FACEUP and ORDERNTO1, so a
       // setting that is ignored shows up. Destination 2 comes out as TRAY3.
       SetField(dm, "iPaperDest", 2), SetField(dm, "iFaceUpDown", 0), SetField(dm, "iReverseOrder", 0);
     },
     [](_CDEVMODE* p) { SetField(p, "iFinisherUnit", 3); },
     {{"OUTTRAY", "@PJL SET OUTTRAY = TRAY3\r\n"},
      {"OUTFACEMODE", "@PJL SET OUTFACEMODE = FACEDOWN\r\n"},
      {"JOBORDER", "@PJL SET JOBORDER = ORDER1TON\r\n"}},
     Setup(kAuto, kLetter, kSimplex)},
    {"halftone enhancement", [](_CDEVMODE* dm) { SetField(dm, "iXLImode", 1); }, nullptr,
     {{"HALFTONEENHANCE", "@PJL SET HALFTONEENHANCE = ON\r\n"}},
     {"%%Page:1 1", "72 600 div dup scale snpx", XliHalftone(), "%%Page:2 2", XliHalftone()}},
    {"halftone screen", [](_CDEVMODE* dm) { SetField(dm, "DSScreenFrequency", 850); },
     [](_CDEVMODE* p) { SetField(p, "iSpotFunction", 2); }, {},
     {"%%Page:1 1", "72 600 div dup scale snpx", "/DSC cdd def { % Spot function: Euclidean dot: round in the highlights, inverted round in the shadows.",
      "/DSC cdd def { 850 10 div 450 10 div _QvzSpot setscreen",
      "%%Page:2 2"}},
    {"mirrored vertically", [](_CDEVMODE* dm) { SetField(dm, "fMirrorVertical", 1); }, nullptr, {},
     {"%%Page:1 1", "72 600 div dup scale snpx",
      "land 0 eq { pw 2 div iw 2 div sub ph 2 div ih 2 div add iRes 72 div mul tr 1 -1 scale} ",
      "{ ph 2 div ih 2 div sub pw 2 div iw 2 div add iRes 72 div mul tr 1 -1 scale} ifelse ", "rsej"},
     1, kLetterAt36, false},
    // The custom paper's size in points comes from the write callback, inside the error guard.
    {"custom paper",
     [](_CDEVMODE* dm) {
       // DEVMODE measures paper in tenths of a millimetre: 2100 / 254 * 72 is 595.3 and 2970 / 254
       // * 72 is 841.9, which gives the expected 595 by 842 points.
       dm->dm.dmPaperSize = 256, dm->dm.dmPaperWidth = 2100, dm->dm.dmPaperLength = 2970;
       Public(dm, DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH);
     },
     nullptr, {},
     {"%%BeginSetup",
      "/DSC cdd def { <</DeferredMediaSelection true /PageSize [595 842] /ImagingBBox null>> setpagedevice",
      "}stopped { cdd DSC lt { QVZ_PS_97 begin }", "%%EndSetup"},
     1, kA4At36, false},
};

TEST_F(DocumentJobTest, EachSettingChangesItsLinesAndTheJobStillRenders) {
  for (const SettingCase& c : kCases) {
    // Names the case in failure messages, including those raised inside the helpers.
    SCOPED_TRACE(c.name);
    JobSpec spec;
    // Two pages let a case check that its per-page lines, such as the copy count or the halftone,
    // come again on the second page.
    spec.pages = 2;
    spec.settings = c.settings;
    spec.printerOptions = c.printer;
    const JobResult job = Run(spec);
    // A job that was not enabled ends the whole test here, so later cases do not run; the EXPECT
    // checks below let the loop go on.
    ASSERT_TRUE(job.enabled);
    const velq::test::JobParts parts = velq::test::SplitJob(job.stream);
    EXPECT_TRUE(parts.problems.empty()) << Join(parts.problems);
    // Comparing the whole list catches an extra, missing or moved line as well as a wrong value.
    EXPECT_EQ(parts.pjlLines, Header(c.header));
    std::vector<std::string> pjlProblems;
    // Only the problems matter here; the parsed commands are not used.
    velq::test::ParsePjl(parts.pjlLines, &pjlProblems);
    EXPECT_TRUE(pjlProblems.empty()) << Join(pjlProblems);
    const velq::test::DscReport dsc = velq::test::CheckDsc(parts.postscript);
    EXPECT_TRUE(dsc.ok()) << dsc.Describe();
    // Other lines may stand between the expected ones, so this does not show that nothing more was
    // written.
    EXPECT_TRUE(HasLinesInOrder(parts.postscript, c.setup));
    // Copies come out as separate pages: two pages at three copies must render as six.
    ExpectRenders(job.stream, 2 * c.copies, c.size, "Test Job", c.marks);
  }
}

// A setting that changes between pages (a reset of the DC hands the job to a new PDEV; here the
// job copy is edited between the pages) is written at the next page's setup, and only then.
TEST_F(DocumentJobTest, APageWritesOnlyTheDeviceSettingsThatChanged) {
  JobSpec spec;
  spec.pages = 3;
  // The edit happens while page 1 is being drawn, when its setup is already written, so page 2 is
  // the first that can show the change.
  spec.draw = [](int page, PDEVHEADER* pdev) {
    if (page == 0) {
      // This field has its own numbering: 3 here leads to the same position 0 as dmDefaultSource 1
      // in the table above.
      pdev->lpDevmode->iPaperSource = 3;  // from page 2 on: tray 1
    }
  };
  const JobResult job = Run(spec);
  const velq::test::JobParts parts = velq::test::SplitJob(job.stream);
  // Page 1's setup repeats nothing of the document setup; page 2's has the new source alone.
  EXPECT_TRUE(HasLinesInOrder(parts.postscript, {"%%EndSetup", "%%BeginPageSetup", "%%EndPageSetup", "%%Page:1 1",
                                                 "%%BeginPageSetup", Source(0, false), "%%EndPageSetup",
                                                 "%%Page:2 2", "%%BeginPageSetup", "%%EndPageSetup", "%%Page:3 3"}));
  // The ordered search above would miss a repeated source line, so the occurrences are counted
  // too: one in the document setup and one in page 2's setup. A repeat at page 3 would make three.
  size_t sources = 0;
  // Moving one character past each match keeps find from returning the same one again.
  for (size_t at = 0; (at = parts.postscript.find("/MediaPosition", at)) != std::string::npos; ++at) ++sources;
  EXPECT_EQ(sources, 2u);
  ExpectRenders(job.stream, 3, kLetterAt36, "Test Job");
}

}  // namespace
}  // namespace velq::pscore::test
