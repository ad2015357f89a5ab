// The family-A PJL job header (the job-control prolog). The identity fields (PIN, user name, IP
// address, driver name, start time, account number) are written as the job identity of the
// printer interface DLL built them; the PostScript core checks their forms before this list runs.
#include "model/actionlists_a.h"
#include "model/actionlists_a_build.h"
#include "model/actionlists_a_programs.h"

namespace {

using namespace velq::model::lists;

// Builds the PJL header that precedes the PostScript of a job, one "@PJL SET" line per setting.
// Simple settings pick their text from a table by the value of a field; settings that depend on
// more go through a condition program, whose else branch either falls back to the field or writes
// nothing. Free text such as the title is set between an opening and a closing quote. ActJCLProlog
// puts the parts in order, from the job start to the switch into PostScript.
constexpr DWORD kHex = ACTIONTEXT_HEX;

constexpr ACTIONENTRY kBookletOn[] = {Text<"@PJL SET JOBBOOKLET = ON\r\n", kHex>(), ActionReturn()};
constexpr ACTIONENTRY kBookletByField[] = {
    Select<"iBooklet", "@PJL SET JOBBOOKLET = OFF\r\n", "@PJL SET JOBBOOKLET = ON\r\n">(), ActionReturn()};
// DepBookletOn forces ON whatever iBooklet holds; only when it fails does the field decide, so one
// JOBBOOKLET line is meant to come out either way.
constexpr ACTIONCONDITION kBooklet{DepBookletOn.data(), kBookletOn, kBookletByField};

constexpr ACTIONENTRY kRightEdge[] = {Text<"@PJL SET BINDING=RIGHTEDGE\r\n", kHex>(), ActionReturn()};
constexpr ACTIONENTRY kShortEdge[] = {Text<"@PJL SET BINDING=SHORTEDGE\r\n", kHex>(), ActionReturn()};
constexpr ACTIONENTRY kLongEdge[] = {Text<"@PJL SET BINDING=LONGEDGE\r\n", kHex>(), ActionReturn()};
// The three binding conditions are independent and have no else branch. With none true no BINDING
// line is written, and nothing here stops two from being written, so the programs themselves must
// exclude each other.
constexpr ACTIONCONDITION kBindRight{DepRightBind.data(), kRightEdge, nullptr};
constexpr ACTIONCONDITION kBindShort{DepShortBind.data(), kShortEdge, nullptr};
constexpr ACTIONCONDITION kBindLong{DepLongBind.data(), kLongEdge, nullptr};

// An active interleave writes two lines, the kind of sheet and its source; kInterleaveOff writes
// one and names no source.
constexpr ACTIONENTRY kInterleaveOn[] = {
    Select<"iInterRadioList", "@PJL SET INTERLEAVE = ON\r\n", "@PJL SET INTERLEAVE = BLANK\r\n">(),
    Select<"iInterleaveSource", "@PJL SET INTERLEAVESRC = Auto\r\n", "@PJL SET INTERLEAVESRC = MANUALFEED\r\n",
           "@PJL SET INTERLEAVESRC = MANUALENV\r\n", "@PJL SET INTERLEAVESRC = TRAY1\r\n",
           "@PJL SET INTERLEAVESRC = TRAY2\r\n", "@PJL SET INTERLEAVESRC = TRAY3\r\n",
           "@PJL SET INTERLEAVESRC = TRAY4\r\n", "@PJL SET INTERLEAVESRC = LCC\r\n">(),
    ActionReturn()};
constexpr ACTIONENTRY kInterleaveOff[] = {Text<"@PJL SET INTERLEAVE = OFF\r\n", kHex>(), ActionReturn()};
constexpr ACTIONCONDITION kInterleave{DepInterleave.data(), kInterleaveOn, kInterleaveOff};

// The field is copied as it stands between the quotes. A double quote inside it would end the PJL
// string early, which is why its form has to be checked before the list runs.
constexpr ACTIONENTRY kSuspendKey[] = {Text<"@PJL SET SUSPENDKEY=\"">(), FieldText<"szPassword">(),
                                       Text<"\"\r\n">(), ActionReturn()};
constexpr ACTIONCONDITION kConfidential{DepConfidential.data(), kSuspendKey, nullptr};

constexpr ACTIONENTRY kNotifyOff[] = {Text<"@PJL SET NOTIFYJOBEND=OFF\r\n", kHex>(), ActionReturn()};
constexpr ACTIONENTRY kNotifyByField[] = {
    Select<"iNotifyJobEnd", "@PJL SET NOTIFYJOBEND=OFF\r\n", "@PJL SET NOTIFYJOBEND=ON\r\n">(), ActionReturn()};
// Without an IP address the notification is switched off even if iNotifyJobEnd asks for it.
constexpr ACTIONCONDITION kNotify{DepIPAddressOff.data(), kNotifyOff, kNotifyByField};

// Without the IP address the field would stand alone outside any command; it is empty then, and
// the list writes nothing for it.
constexpr ACTIONENTRY kIPAddress[] = {Text<"@PJL SET IPADDRESS=\"">(), FieldText<"szIPAddress">(), Text<"\"\r\n">(),
                                      ActionReturn()};
// Uses a program of its own, not the else branch of kNotify, because this line comes later in the
// header, after the user name.
constexpr ACTIONCONDITION kIPAddressLine{DepIPAddressOn.data(), kIPAddress, nullptr};

constexpr ACTIONENTRY kAccount[] = {Text<"@PJL SET ACCOUNTNUMBER=\"">(), FieldText<"szJobAccountNumber">(),
                                    Text<"\"\r\n">(), ActionReturn()};
// Leaves out the whole line when there is no account number to send, so no empty pair of quotes
// appears.
constexpr ACTIONCONDITION kAccountLine{DepAccountNumber.data(), kAccount, nullptr};

}  // namespace

extern const ACTIONENTRY ActJCLProlog[];
// The escape sequence and "@PJL JOB" must come first and ENTER LANGUAGE last, because what follows
// it goes to the PostScript interpreter. The 3333 callback stands before the binding conditions so
// that they are tested after the duplex change. szUserName and szStartTime have no text around
// them, so each must bring its complete line or be empty. A select table has one text per field
// value in order: the repeated TRAY2 and staple texts hold places, and removing one would shift
// the values after it.
constexpr ACTIONENTRY ActJCLProlog[] = {
    Text<"\x1B%-12345X@PJL JOB\n">(),
    ActionIf(&kBooklet),
    Select<"iPaperDest", "@PJL SET OUTTRAY = TRAY1\r\n", "@PJL SET OUTTRAY = TRAY2\r\n", "@PJL SET OUTTRAY = TRAY3\r\n",
           "@PJL SET OUTTRAY = TRAY2\r\n">(),
    Select<"iFaceUpDown", "@PJL SET OUTFACEMODE = FACEDOWN\r\n", "@PJL SET OUTFACEMODE = FACEUP\r\n">(),
    Select<"iReverseOrder", "@PJL SET JOBORDER = ORDER1TON\r\n", "@PJL SET JOBORDER = ORDERNTO1\r\n">(),
    Select<"iStaple", "@PJL SET JOBSTAPLE=STAPLENON\r\n", "@PJL SET JOBSTAPLE=STAPLELEFT\r\n",
           "@PJL SET JOBSTAPLE=STAPLELEFT\r\n", "@PJL SET JOBSTAPLE=STAPLEBOTH\r\n", "@PJL SET JOBSTAPLE=STAPLEBOTH\r\n",
           "@PJL SET JOBSTAPLE=STAPLEBOTH\r\n">(),
    Select<"iETech", "@PJL SET RET = ON\r\n", "@PJL SET RET = OFF\r\n">(),
    Select<"iEconomode", "@PJL SET ECONOMODE = OFF\r\n", "@PJL SET ECONOMODE = ON\r\n">(),
    Select<"iXLImode", "@PJL SET HALFTONEENHANCE = OFF\r\n", "@PJL SET HALFTONEENHANCE = ON\r\n">(),
    Select<"iResolution", "@PJL SET RESOLUTION = 600\r\n">(),
    // A booklet becomes duplex 3 here (the graphics DLL's answer to 3333).
    Callback<3333, 0>(),
    ActionIf(&kBindRight),
    ActionIf(&kBindShort),
    ActionIf(&kBindLong),
    Select<"iOrientation", "@PJL SET ORIENTATION = PORTRAIT\r\n", "@PJL SET ORIENTATION = LANDSCAPE\r\n">(),
    ActionIf(&kInterleave),
    Select<"iConfidentialPrint", "@PJL SET SUSPEND=OFF\r\n", "@PJL SET SUSPEND=CONFIDENTIAL\r\n">(),
    ActionIf(&kConfidential),
    ActionIf(&kNotify),
    FieldText<"szUserName">(),
    ActionIf(&kIPAddressLine),
    Text<"@PJL SET JOBNAME=\"", kHex>(),
    TitleText(),
    Text<"\"\r\n", kHex>(),
    Text<"@PJL SET DRIVERNAME=\"", kHex>(),
    FieldText<"szDriverName">(),
    Text<"\"\r\n", kHex>(),
    FieldText<"szStartTime">(),
    Select<"iTandemPrint", "@PJL SET TANDEM=OFF\r\n", "@PJL SET TANDEM=ON\r\n">(),
    ActionIf(&kAccountLine),
    Text<"@PJL ENTER LANGUAGE = POSTSCRIPT \n">(),
    ActionEnd(),
};
