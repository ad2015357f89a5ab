// The family-A document and page lists: the DSC header with the procsets and the document setup,
// the document end with the trailer and the PJL end of job, the physical page setup, and the
// logical page start and end.
#include "model/actionlists_a.h"

#include "model/actionlists_a_build.h"
#include "model/actionlists_a_programs.h"
#include "model/psl2data.h"

namespace {

using namespace velq::model::lists;

// Builds the lists the PostScript core runs at the document, page and logical page events, and so
// fixes the order of what surrounds the drawing. An optional part is made of a sub-list ending in
// ActionReturn, an ACTIONCONDITION that ties it to a condition program, and an ActionIf that
// places it in a list. The event lists themselves end in ActionEnd. Start and end lists work in
// pairs: compression opened by one is closed by the other under the same program. All of this is
// constant data except the XLI halftone text, which is filled when the module starts.
constexpr DWORD kNotEncapsulated = ACTIONTEXT_NOT_ENCAPSULATED;
constexpr DWORD kHex = ACTIONTEXT_HEX;

// ---- Document start -------------------------------------------------------------------------------

constexpr ACTIONENTRY kTaggedBinaryStart[] = {Text<"\x01M", kNotEncapsulated>(), ActionReturn()};
// The two bytes 0x01 and 'M' go out ahead of the "%!" header. The hex escape stops at M because M
// is not a hexadecimal digit; a letter from A to F there would be swallowed into it. The text's
// own flag also keeps it out of an encapsulated job, whatever the program answers.
constexpr ACTIONCONDITION kTaggedBinary{DepTaggedBinary.data(), kTaggedBinaryStart, nullptr};

constexpr ACTIONENTRY kPlainHeader[] = {Text<"%!PS-Adobe-3.0\n">(), ActionReturn()};
constexpr ACTIONENTRY kEpsHeader[] = {Text<"%!PS-Adobe-3.0 EPSF-3.0\n">(), ActionReturn()};
// Both branches are filled, so exactly one "%!PS-Adobe" line is written. The other conditions of
// these lists leave the else branch null and write nothing when their program fails.
constexpr ACTIONCONDITION kHeader{DepPlainPostScript.data(), kPlainHeader, kEpsHeader};

constexpr ACTIONENTRY kJobCompressionStart[] = {Snippet<16>(), ActionReturn()};
// Snippet 16 here and snippet 17 in kEndJobCompression must hang on the same program, or a job
// would open compression without closing it, or close what was not opened.
constexpr ACTIONCONDITION kJobCompression{Dep_LZW_Job.data(), kJobCompressionStart, nullptr};

constexpr ACTIONENTRY kProcsets[] = {Resource<1>(), Resource<7>(), ActionReturn()};
// With DepSendHeader true and DepErrHandler true the stream gets resources 1, 7, 6 and then "end";
// with only DepErrHandler true it gets resource 6 alone.
constexpr ACTIONCONDITION kSendProcsets{DepSendHeader.data(), kProcsets, nullptr};
constexpr ACTIONENTRY kErrorHandler[] = {Resource<6>(), ActionReturn()};
constexpr ACTIONCONDITION kSendErrorHandler{DepErrHandler.data(), kErrorHandler, nullptr};
constexpr ACTIONENTRY kProcsetEnd[] = {Text<"end\n">(), ActionReturn()};
// Repeats the test of kSendProcsets because the error handler goes between the procsets and their
// "end". An "end" without the procsets would pop a dictionary that they did not push.
constexpr ACTIONCONDITION kEndProcsets{DepSendHeader.data(), kProcsetEnd, nullptr};

// The transfer functions' marker: the place where an injected transfer would go.
constexpr ACTIONINJECT kTransferInjection{15, nullptr};

// The job settings of the interpreter. Only for plain PostScript: the numbers between the texts
// would otherwise stand alone in an encapsulated job and stay on its operand stack.
constexpr ACTIONENTRY kJobSettings[] = {
    Text<"statusdict begin statusdict /jobname (", kNotEncapsulated>(),
    TitleText(),
    Text<") put end\n", kNotEncapsulated>(),
    Text<"statusdict begin statusdict /JobTimeout ", kNotEncapsulated>(),
    Decimal<"iJobTimeout">(),
    Text<" put end\n", kNotEncapsulated>(),
    Text<"statusdict begin statusdict /WaitTimeout ", kNotEncapsulated>(),
    Decimal<"iWaitTimeout">(),
    Text<" put end\n", kNotEncapsulated>(),
    Text<"{ /Default /OutputDevice resourcestatus {pop pop <</OutputDevice /Default>> setpagedevice}\n",
         kNotEncapsulated>(),
    Text<"{/Printer /OutputDevice resourcestatus {pop pop <</OutputDevice /Printer>> setpagedevice} if} ifelse\n"
         "}stopped pop\n",
         kNotEncapsulated>(),
    Text<" ", kNotEncapsulated | ACTIONTEXT_OPEN_GUARD>(),
    Decimal<"iPageSizePolicy">(),
    Text<" 0 ne { << /Policies << /PageSize ", kNotEncapsulated>(),
    Decimal<"iPageSizePolicy">(),
    Text<" 1 sub >> >> setpagedevice} if\n", kNotEncapsulated | ACTIONTEXT_CLOSE_GUARD>(),
    ActionReturn(),
};
constexpr ACTIONCONDITION kPlainJobSettings{DepPlainPostScript.data(), kJobSettings, nullptr};

// Chains a power curve behind the current transfer function instead of replacing it. The level
// counts in thousandths: 2000 gives the exponent 2, so 0.5 becomes 0.25, while 1000 leaves values
// unchanged. A level of 0 is turned into 1000, since an exponent of 0 would map every value to 1.
constexpr ACTIONENTRY kGamma[] = {
    Text<"[currenttransfer /exec load { ", kNotEncapsulated>(),
    Decimal<"iGammaLevel">(),
    Text<" dup 0 eq { pop 1000 } if 1000 div exp } /exec load] cvx settransfer\n", kNotEncapsulated>(),
    ActionReturn(),
};
// The number from Decimal carries no flag of its own, so this condition is what keeps it out of an
// encapsulated job, where the texts around it are skipped.
constexpr ACTIONCONDITION kPlainGamma{DepPlainPostScript.data(), kGamma, nullptr};

// The device setup: only a job that owns its device sets it. An EPS (or an overlay) is placed on a
// page of another job, and a setpagedevice there would erase that page.
constexpr ACTIONENTRY kDeviceSetup[] = {Group<1>(), ActionReturn()};
constexpr ACTIONCONDITION kPlainDeviceSetup{DepPlainPostScript.data(), kDeviceSetup, nullptr};

// ---- Document end ---------------------------------------------------------------------------------

constexpr ACTIONENTRY kJobCompressionEnd[] = {Snippet<17>(), ActionReturn()};
constexpr ACTIONCONDITION kEndJobCompression{Dep_LZW_Job.data(), kJobCompressionEnd, nullptr};
constexpr ACTIONENTRY kTaggedBinaryEnd[] = {Text<"", kNotEncapsulated>(), ActionReturn()};
constexpr ACTIONCONDITION kTaggedBinaryClose{DepTaggedBinary.data(), kTaggedBinaryEnd, nullptr};
// The first escape sequence leaves PostScript so that the printer reads the EOJ command as PJL;
// the second closes the PJL part. It answers the "@PJL JOB" that opens ActJCLProlog.
constexpr ACTIONENTRY kPJLEnd[] = {Text<"\x1B%-12345X@PJL EOJ\n\x1B%-12345X">(), ActionReturn()};
constexpr ACTIONCONDITION kEndOfJob{DepPJLEnd.data(), kPJLEnd, nullptr};
constexpr ACTIONENTRY kControlD[] = {Text<"\x04">(), ActionReturn()};
constexpr ACTIONCONDITION kEndControlD{DepControlD.data(), kControlD, nullptr};

// ---- Physical page ----------------------------------------------------------------------------------

constexpr ACTIONENTRY kNegative[] = {
    Text<"[currenttransfer /exec load { 1 exch sub } /exec load] cvx settransfer\n">(), ActionReturn()};
// Inverts after the transfer function already in force, so 0.25 becomes 0.75, and a gamma still
// set by the document setup is applied first.
constexpr ACTIONCONDITION kNegativeTransfer{DepNegativeTransfer.data(), kNegative, nullptr};

// ---- Logical page ------------------------------------------------------------------------------------

constexpr ACTIONENTRY kPageCompressionStart[] = {Snippet<16>(), ActionReturn()};
// The same snippets 16 and 17 as for job compression, but opened and closed within one logical
// page under Dep_LZW_Page.
constexpr ACTIONCONDITION kPageCompression{Dep_LZW_Page.data(), kPageCompressionStart, nullptr};
constexpr ACTIONENTRY kPageCompressionEnd[] = {Snippet<17>(), ActionReturn()};
constexpr ACTIONCONDITION kEndPageCompression{Dep_LZW_Page.data(), kPageCompressionEnd, nullptr};

// With iCopies at 3 the line reads "3 #C". The number has no flag, so the plain PostScript
// condition must guard the whole list; the flag on the text alone would leave the 3 on the operand
// stack.
constexpr ACTIONENTRY kCopies[] = {Decimal<"iCopies">(), Text<" #C\n", kNotEncapsulated>(), ActionReturn()};
constexpr ACTIONCONDITION kPlainCopies{DepPlainPostScript.data(), kCopies, nullptr};

// The scale by 1 and -1 turns the y axis over, and the branch on land picks the origin for it.
// Under kHex each "<0A>" is sent as one line feed byte, so PostScript that needs literal angle
// brackets cannot go into this text.
constexpr ACTIONENTRY kMirror[] = {
    Text<"land 0 eq { pw 2 div iw 2 div sub ph 2 div ih 2 div add iRes 72 div mul tr 1 -1 scale} <0A>"
         "{ ph 2 div ih 2 div sub pw 2 div iw 2 div add iRes 72 div mul tr 1 -1 scale} ifelse <0A>",
         kHex>(),
    ActionReturn()};
constexpr ACTIONCONDITION kMirrorVertical{DepMirrorOn.data(), kMirror, nullptr};

constexpr ACTIONENTRY kScreen[] = {Snippet<4>(), ActionReturn()};
constexpr ACTIONCONDITION kHalftoneScreen{DepHalfToneOn.data(), kScreen, nullptr};

// The threshold halftone of the XLI mode: the model's 12 x 12 cell as a hexadecimal string.
constexpr char kXliHead[] = "<< /HalftoneType 3 /Width 12 /Height 12 /Thresholds <";
constexpr char kXliTail[] = "> >> sethalftone\r\n";
// Both literals lose their NUL and each table byte takes two digits. A table of 144 bytes gives 53
// + 288 + 18 = 359 characters.
constexpr size_t kXliLength = sizeof kXliHead - 1 + 2 * sizeof XliHalftoneThresholds + sizeof kXliTail - 1;
// Filled from the model's threshold table when the module starts (the table is model data of its
// own, so the values are not repeated here).
char kXliText[kXliLength + 1];  // and a NUL, as every text of the lists has
// Writes head, digits and tail one after another and answers whether the count matches kXliLength.
// The loops stop before each literal's NUL; the final NUL of kXliText comes from its static zero
// initialisation.
bool FillXliText() {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  size_t n = 0;
  for (size_t i = 0; i + 1 < sizeof kXliHead; ++i) kXliText[n++] = kXliHead[i];
  // The high half goes first, as a PostScript hex string expects: 0xA3 becomes "A3".
  for (BYTE b : XliHalftoneThresholds) {
    kXliText[n++] = kDigits[b >> 4];
    kXliText[n++] = kDigits[b & 0xF];
  }
  for (size_t i = 0; i + 1 < sizeof kXliTail; ++i) kXliText[n++] = kXliTail[i];
  return n == kXliLength;
}
// The constant exists for its initialiser, which runs the fill while the module loads. Until then
// kXliText is all zeros, so no other static initialiser may rely on the text.
[[maybe_unused]] const bool kXliTextReady = FillXliText();
// Only the address and the length are fixed at compile time, so this record can be constant while
// the bytes arrive later. The flags must stay 0: with ACTIONTEXT_HEX the threshold string in angle
// brackets would be taken for a hex run instead of being sent literally.
constexpr ACTIONTEXT kXliHalftone{0, kXliText, 0, static_cast<DWORD>(kXliLength), 0};
constexpr ACTIONTEXTREF kXliHalftoneRef{&kXliHalftone};
constexpr ACTIONENTRY kXli[] = {ActionText(&kXliHalftoneRef), ActionReturn()};
constexpr ACTIONCONDITION kXliScreen{DepXLIHalftone.data(), kXli, nullptr};

}  // namespace

// A constexpr array at namespace scope has internal linkage unless it was declared extern before.
// These declarations keep the lists visible to the records that point at them.
extern const ACTIONENTRY ActStartDoc[];
// The order matters. The header comments come before any PostScript code, and the gamma follows
// the job settings and the device setup because setpagedevice resets the transfer function. The
// counts marked "(atend)" are promises that the trailer has to keep.
constexpr ACTIONENTRY ActStartDoc[] = {
    ActionIf(&kTaggedBinary),
    ActionIf(&kHeader),
    Snippet<0>(),
    Text<"%%Title: ">(),
    TitleText(),
    Text<"\n%%BoundingBox: ">(),
    Snippet<1>(),
    Text<"\n%%DocumentNeededResources: (atend)\n%%DocumentSuppliedResources: (atend)\n%%Pages: (atend)\n">(),
    Group<0>(),
    Snippet<2>(),
    ActionIf(&kJobCompression),
    ActionIf(&kSendProcsets),
    ActionIf(&kSendErrorHandler),
    ActionIf(&kEndProcsets),
    Text<"%%EndResource\n">(),
    ActionInject(&kTransferInjection),
    Text<"%%EndProlog\n">(),
    Text<"%%BeginSetup\n">(),
    Snippet<3>(),
    ActionIf(&kPlainJobSettings),
    ActionIf(&kPlainDeviceSetup),
    ActionIf(&kPlainGamma),
    Snippet<5>(),
    ActionEnd(),
};

// Delivers the page count that the header put off with "(atend)". It ends in ActionReturn so that
// ActEndDoc can go on with the PJL end of job.
constexpr ACTIONENTRY kDocumentTrailer[] = {
    Snippet<18>(),
    Text<"%%Trailer\n">(),
    ActionIf(&kEndJobCompression),
    Text<"end end \n%%Pages: ">(),
    Snippet<13>(),
    Snippet<14>(),
    Text<"%%EOF\n">(),
    ActionIf(&kTaggedBinaryClose),
    ActionReturn(),
};
constexpr ACTIONCONDITION kTrailerOfDocument{DepDocumentTrailer.data(), kDocumentTrailer, nullptr};
constexpr ACTIONENTRY kControlDOfDocument[] = {ActionIf(&kEndControlD), ActionReturn()};
// A condition holds one program, so requiring both is written as nesting: this tests
// DepDocumentTrailer, and the inner list then tests DepControlD. It is separate from
// kDocumentTrailer because the control-D comes after the PJL end.
constexpr ACTIONCONDITION kEndControlDOfDocument{DepDocumentTrailer.data(), kControlDOfDocument, nullptr};

// The document end; a font-download job writes the end of its PJL job alone.
extern const ACTIONENTRY ActEndDoc[];
constexpr ACTIONENTRY ActEndDoc[] = {
    ActionIf(&kTrailerOfDocument),
    ActionIf(&kEndOfJob),
    ActionIf(&kEndControlDOfDocument),
    Snippet<15>(),
    ActionEnd(),
};

extern const ACTIONENTRY ActAbortDoc[];
// Even a list that writes nothing needs its end entry, since the run stops only there.
constexpr ACTIONENTRY ActAbortDoc[] = {ActionEnd()};

extern const ACTIONENTRY ActStartPage[];
// The negative transfer follows the setup commands of group 2, as a setpagedevice among them would
// reset it.
constexpr ACTIONENTRY ActStartPage[] = {
    Snippet<6>(),
    Text<"%%BeginPageSetup\n">(),
    Group<2>(),
    ActionIf(&kNegativeTransfer),
    Text<"%%EndPageSetup\n">(),
    ActionEnd(),
};

extern const ACTIONENTRY ActEndPage[];
// The operand tells the watermark add-on which event calls it: 2 at the physical page end, 1 at
// the logical page end.
constexpr ACTIONENTRY ActEndPage[] = {Watermark<2>(), ActionEnd()};

extern const ACTIONENTRY ActStartLogicalPage[];
// The XLI screen comes last, so when both screen conditions hold its sethalftone replaces the
// halftone set before it.
constexpr ACTIONENTRY ActStartLogicalPage[] = {
    Snippet<12>(),
    Text<"%%Page:">(),
    Snippet<7>(),
    ActionIf(&kPageCompression),
    Text<"\n%%PageResources: (atend)\n">(),
    ActionIf(&kPlainCopies),
    Snippet<8>(),
    ActionIf(&kMirrorVertical),
    ActionIf(&kHalftoneScreen),
    ActionIf(&kXliScreen),
    ActionEnd(),
};

extern const ACTIONENTRY ActEndLogicalPage[];
// Compression is closed before the watermark add-on runs, so whatever the add-on writes stays
// outside the compressed part.
constexpr ACTIONENTRY ActEndLogicalPage[] = {
    Text<"rsej\n">(),
    Snippet<11>(),
    ActionIf(&kEndPageCompression),
    Watermark<1>(),
    ActionEnd(),
};

extern const ACTIONENTRY ActPdlEmpty[];
constexpr ACTIONENTRY ActPdlEmpty[] = {ActionEnd()};

namespace velq::model {
namespace {

using cond::kRendering;

// Takes the name, data and size from one identifier, so a row cannot pair a name with another
// program's bytes.
#define VELQ_PROGRAM(name) {#name, lists::name.data(), lists::name.size(), kRendering}
// Also holds the programs of the PJL header, such as DepBookletOn. Nothing ties the table to the
// lists: a new condition program must be added by hand, or it compiles but is not reported.
const ProgramInfo kActionListPrograms[] = {
    VELQ_PROGRAM(DepRightBind),        VELQ_PROGRAM(DepShortBind),         VELQ_PROGRAM(DepLongBind),
    VELQ_PROGRAM(Dep_LZW_Page),        VELQ_PROGRAM(Dep_LZW_Job),          VELQ_PROGRAM(DepHalfToneOn),
    VELQ_PROGRAM(DepMirrorOn),         VELQ_PROGRAM(Dep_NegativeCheck1),   VELQ_PROGRAM(DepDiffCheck),
    VELQ_PROGRAM(DepSecondPage),       VELQ_PROGRAM(DepIsCustomPaperSize), VELQ_PROGRAM(DepDuplex1),
    VELQ_PROGRAM(DepPlainPostScript),  VELQ_PROGRAM(DepTaggedBinary),      VELQ_PROGRAM(DepSendHeader),
    VELQ_PROGRAM(DepErrHandler),       VELQ_PROGRAM(DepPJLEnd),            VELQ_PROGRAM(DepControlD),
    VELQ_PROGRAM(DepDocumentTrailer),
    VELQ_PROGRAM(DepXLIHalftone),      VELQ_PROGRAM(DepBookletOn),         VELQ_PROGRAM(DepInterleave),
    VELQ_PROGRAM(DepConfidential),     VELQ_PROGRAM(DepIPAddressOff),      VELQ_PROGRAM(DepIPAddressOn),
    VELQ_PROGRAM(DepAccountNumber),    VELQ_PROGRAM(DepNegativeTransfer),  VELQ_PROGRAM(DepSourceChanged),
    VELQ_PROGRAM(DepPaperSizeChanged), VELQ_PROGRAM(DepCustomSizeChanged), VELQ_PROGRAM(DepDuplexChanged),
    VELQ_PROGRAM(DepResolutionChanged),
};
#undef VELQ_PROGRAM

}  // namespace

// The table is static and stays owned here; count may be null when only the pointer is wanted.
const ProgramInfo* ActionListPrograms(size_t* count) {
  if (count != nullptr) *count = sizeof(kActionListPrograms) / sizeof(kActionListPrograms[0]);
  return kActionListPrograms;
}

}  // namespace velq::model
