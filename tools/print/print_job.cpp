// The print command's job: printer, settings, GDI printing, PNG pages.
#include "tools/print/print_job.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "graphics/driver_state.h"
#include "graphics/mcb_cache.h"
#include "model/printerdata.h"
#include "platform/base/errors.h"
#include "platform/base/internal/text.h"
#include "platform/base/strings.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/module.h"
#include "platform/spooler/spooler.h"
#include "tools/print/ghostscript_png.h"
#include "tools/print/page_image.h"
#include "tools/print/second_pass.h"
#include "tools/spooladm/spool_commands.h"

namespace velq::print {
namespace {

using plat::FromUtf8;
using plat::ToUtf8;

// Carries one print request from the command line's values to the finished file. RunPrint settles
// the driver folder and the model, opens or installs the printer, builds the job's DEVMODE, prints
// through GDI, follows the job to its end and renders PNG pages last. The DEVMODE grows in layers:
// the model's defaults, the part stored with the printer, new printer options, then the job's
// settings. The driver folder must be set before the model's control block is loaded. Helpers hand
// back a reason in words, which RunPrint pairs with an exit code.
constexpr char16_t kGraphicsDll[] = u"Velq2t.DLL";
// The family's printer interface DLL: it hands a recorded job's journal to the player.
constexpr char16_t kInterfaceDll[] = u"Velq2t4.DLL";

int Fail(std::ostream& err, const std::string& what) {
  err << "velq-print: " << what << "\n";
  return kExitFailure;
}

int Fail(std::ostream& err, const std::string& what, DWORD code) {
  return Fail(err, what + ": " + spooladm::ErrorText(code));
}

// A command line that names what does not exist (a model, a paper, a setting or its value).
int Usage(std::ostream& err, const std::string& what) {
  err << "velq-print: " << what << "\nTry 'velq-print --help'.\n";
  return kExitUsage;
}

// stat follows symbolic links, so a link to a regular file counts; a missing path, a folder or a
// device does not.
bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Joins a relative path to the current folder without tidying it: "../a.ps" in /tmp/x becomes
// "/tmp/x/../a.ps". When the current folder cannot be read, the path comes back unchanged.
std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return path;
  return std::string(cwd) + "/" + path;
}

// Changes ASCII letters only, whatever the locale, so the bytes of longer UTF-8 characters pass
// through untouched.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The device-name row of a model: the whole name, or a part that one name alone contains.
bool FindModel(const std::string& wanted, INT* index, std::string* error) {
  INT count = 0;
  const DEVICENAMEENTRY* table = graphics::ModelTable(&count);
  std::vector<INT> partial;
  std::string names;
  for (INT i = 0; i < count; ++i) {
    const std::string name = ToUtf8(table[i].szDeviceName);
    names += (names.empty() ? "" : ", ") + ("\"" + name + "\"");
    // A whole-name match wins at once, even after partial matches. Without this, a model whose
    // name is contained in another's could not be chosen.
    if (Upper(name) == Upper(wanted)) {
      *index = i;
      return true;
    }
    if (Upper(name).find(Upper(wanted)) != std::string::npos) partial.push_back(i);
  }
  // An empty text is contained in every name, so a table with a single model would match it; the
  // second test prevents that.
  if (partial.size() == 1 && !wanted.empty()) {
    *index = partial[0];
    return true;
  }
  *error = (partial.empty() ? "no model \"" : "more than one model matches \"") + wanted + "\" (models: " + names + ")";
  return false;
}

// The printer of that name when the spool root has one.
HANDLE OpenExisting(const std::u16string& printer, DWORD access) {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  std::u16string name = printer;
  HANDLE h = nullptr;
  // Every failure counts as "no printer" here. OpenOrInstall opens the printer again later and
  // reports errors other than an unknown name.
  return OpenPrinterW(name.data(), &h, &defaults) ? h : nullptr;
}

// The first module of the model's table that a job cannot print without and the driver folder
// lacks (the PostScript core); empty when none is missing.
std::string MissingModelFile(const MODELDATA* md, const std::string& driverDir) {
  constexpr INT kRowPostScriptCore = 5;
  // A table too short to have the row reports nothing missing, as does a row without a file name.
  if (md == nullptr || md->lpModules == nullptr || md->iNumModules <= kRowPostScriptCore) return {};
  const LPCWSTR file = md->lpModules[kRowPostScriptCore].pszFileName;
  if (file == nullptr) return {};
  const std::string name = ToUtf8(file);
  return IsFile(driverDir + "/" + name) ? std::string() : name;
}

// The model (driver name) a printer was installed with; empty when it cannot be read.
std::u16string InstalledModel(HANDLE h) {
  DWORD needed = 0;
  // The first call, without a buffer, is made only to learn the size; its failure is expected, and
  // a size still at zero means the printer cannot be read.
  GetPrinterW(h, 2, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(h, 2, buffer.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  // The name lies in the local buffer, so it is returned as a string of its own.
  return info->pDriverName != nullptr ? std::u16string(info->pDriverName) : std::u16string();
}

// Opens the printer, installing it first when the spool root has none of that name: with the
// model's default settings as its DEVMODE, so that any program's DC of the printer finds the model.
HANDLE OpenOrInstall(const std::u16string& printer, const _MCB* mcb, const std::string& driverDir, DWORD access,
                     std::ostream& out, std::ostream& err) {
  const std::u16string model = mcb->lpDeviceNameEntry != nullptr ? mcb->lpDeviceNameEntry->szDeviceName : u"";
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  std::u16string name = printer;
  HANDLE h = nullptr;
  if (OpenPrinterW(name.data(), &h, &defaults)) return h;
  // Only an unknown name leads to an installation. Any other failure, such as refused access, may
  // concern a printer that exists and must not be installed over.
  if (GetLastError() != ERROR_INVALID_PRINTER_NAME) {
    Fail(err, "cannot open printer \"" + ToUtf8(printer) + "\"", GetLastError());
    return nullptr;
  }
  const std::u16string dir = FromUtf8(driverDir);
  // A folder without the printer interface DLL installs without one, as the spooler allows.
  const bool withInterface = IsFile(driverDir + "/" + ToUtf8(kInterfaceDll));
  if (!VelqInstallPrinter(printer.c_str(), model.c_str(), dir.c_str(), kGraphicsDll,
                          withInterface ? kInterfaceDll : nullptr, nullptr, nullptr, &mcb->lpDefaultDM->dm)) {
    Fail(err, "cannot install printer \"" + ToUtf8(printer) + "\"", GetLastError());
    return nullptr;
  }
  out << "installed printer \"" << ToUtf8(printer) << "\" (model " << ToUtf8(model) << ", driver folder " << driverDir
      << ", " << (withInterface ? "printer interface DLL " + ToUtf8(kInterfaceDll) : "no printer interface DLL")
      << ")\n";
  // Opened with the same access as the first attempt, since the caller may need to store printer
  // options through this handle.
  if (!OpenPrinterW(name.data(), &h, &defaults)) {
    Fail(err, "cannot open printer \"" + ToUtf8(printer) + "\"", GetLastError());
    return nullptr;
  }
  return h;
}

// The printer's printer-sticky part over the model's default, when the printer keeps one of the
// right size.
void LoadPrinterPart(const _MCB* mcb, HANDLE h, _CDEVMODE* image) {
  // The printer-sticky part is the run of bytes from iOffsetPS up to iOffsetSS.
  const DWORD size = static_cast<DWORD>(mcb->iOffsetSS - mcb->iOffsetPS);
  DWORD stored = 0;
  // The first call asks for the size alone. Data of another size would not fit this layout, so the
  // model's defaults stay in place.
  if (!GetPrinterDataFromRegistry(h, &stored, nullptr, 0) || stored != size) return;
  GetPrinterDataFromRegistry(h, &stored, reinterpret_cast<BYTE*>(image) + mcb->iOffsetPS, size);
}

const char* PaperNameOf(SHORT code) {
  switch (code) {
    case 1:
      return "Letter";
    case 5:
      return "Legal";
    case 8:
      return "A3";
    case 9:
      return "A4";
    case 11:
      return "A5";
    default:
      return nullptr;
  }
}

std::string Summary(const DEVMODEW& dm) {
  std::string s;
  const char* paper = PaperNameOf(dm.dmPaperSize);
  s += paper != nullptr ? paper : "paper " + std::to_string(dm.dmPaperSize);
  // DEVMODE lengths are tenths of a millimetre and the division drops the rest: A4 at 2100 x 2970
  // shows as 210 x 297, Letter at 2159 x 2794 as 215 x 279.
  s += " (" + std::to_string(dm.dmPaperWidth / 10) + " x " + std::to_string(dm.dmPaperLength / 10) + " mm)";
  s += dm.dmOrientation == DMORIENT_LANDSCAPE ? ", landscape" : ", portrait";
  s += ", " + std::to_string(dm.dmCopies) + (dm.dmCopies == 1 ? " copy" : " copies");
  s += dm.dmDuplex == DMDUP_VERTICAL     ? ", duplex long edge"
       : dm.dmDuplex == DMDUP_HORIZONTAL ? ", duplex short edge"
                                         : ", simplex";
  return s;
}

// Why the output file cannot be written, or empty: its folder must exist and take files, and the
// file, when it exists, must be a file.
std::string OutputProblem(const std::string& output) {
  const size_t cut = output.find_last_of('/');
  // For a file directly in the root, such as "/job.ps", the cut is 0 and the text before it empty,
  // so the folder is spelled out. Other paths need a slash in them, which Absolute provides.
  const std::string folder = cut == 0 ? std::string("/") : output.substr(0, cut);
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return "no such folder";
  if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
  // Creating a file in a folder takes both write and search permission on it.
  if (access(folder.c_str(), W_OK | X_OK) != 0) return "the folder does not take files (" + std::string(strerror(errno)) + ")";
  // A file that does not exist yet is fine, so a failed stat passes; an existing folder or device
  // is refused.
  if (stat(output.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return "not a file";
  return {};
}

std::string GdiFailure(const char* call) {
  // Reads the thread's last error, so it must run right after the failed call, before any clean-up
  // that could change it.
  return std::string(call) + " failed: " + spooladm::ErrorText(GetLastError());
}

// The job through the GDI client: a DC of the printer with the job's DEVMODE, the document and
// its pages. Returns the job id, 0 on failure.
int PrintThroughGdi(const std::u16string& printer, const std::vector<BYTE>& devmode, const PrintRequest& r,
                    const std::string& output, std::string* error) {
  PageImage image;
  // The picture is made ready before the document starts, so an unreadable PNG costs no job. A
  // one-page sample never shows the photo and skips the work.
  if (r.content == Content::Image || (r.content == Content::Sample && r.pages > 1)) {
    if (!r.imageFile.empty()) {
      if (!LoadPngImage(r.imageFile, &image, error)) return 0;
    } else {
      image = MakePhoto(kPhotoWidth, kPhotoHeight);
    }
  }
  HDC hdc = CreateDCW(u"winspool", printer.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(devmode.data()));
  if (hdc == nullptr) {
    *error = GdiFailure("CreateDCW");
    return 0;
  }
  // DOCINFOW holds bare pointers, so these strings must live until StartDocW has run.
  const std::u16string doc = FromUtf8(r.document), out = FromUtf8(output);
  DOCINFOW di{};
  di.cbSize = sizeof di;
  di.lpszDocName = doc.c_str();
  di.lpszOutput = out.c_str();
  int job = StartDocW(hdc, &di);
  if (job <= 0) {
    // A job the job-finishing core records needs a journal, which only the printer interface DLL
    // names: on a printer without one the core refuses the document.
    const bool cancelled = GetLastError() == ERROR_PRINT_CANCELLED;
    *error = GdiFailure("StartDocW");
    if (cancelled)
      *error += " (a job whose settings ask for job finishing needs a printer with the printer interface DLL " +
                ToUtf8(kInterfaceDll) + ")";
    // The document never started, so there is nothing to abort and deleting the DC is enough.
    DeleteDC(hdc);
    return 0;
  }
  for (int page = 1; page <= r.pages; ++page) {
    if (StartPage(hdc) <= 0) {
      *error = GdiFailure("StartPage") + " on page " + std::to_string(page);
      AbortDoc(hdc);
      DeleteDC(hdc);
      return 0;
    }
    bool drawn = true;
    switch (r.content) {
      case Content::Blank:
        break;
      case Content::Vector:
        drawn = DrawBenchmarkPage(hdc);
        break;
      case Content::Text:
        drawn = DrawTextPage(hdc, r.textSize);
        break;
      case Content::Image:
        drawn = DrawImagePage(hdc, image);
        break;
      case Content::Sample:
        // The sample document ends with the photo when it has more than one page.
        drawn = r.pages > 1 && page == r.pages ? DrawImagePage(hdc, image) : DrawSamplePage(hdc, page);
        break;
    }
    // Every failure inside the page loop follows the same order: take the message while the last
    // error is fresh, abort the document, then delete the DC.
    if (!drawn) {
      *error = GdiFailure("drawing") + " on page " + std::to_string(page);
      AbortDoc(hdc);
      DeleteDC(hdc);
      return 0;
    }
    if (EndPage(hdc) <= 0) {
      *error = GdiFailure("EndPage") + " on page " + std::to_string(page);
      AbortDoc(hdc);
      DeleteDC(hdc);
      return 0;
    }
  }
  // A failed EndDoc turns the job id into 0, which is how the caller tells failure from a printed
  // document.
  if (EndDoc(hdc) <= 0) {
    *error = GdiFailure("EndDoc");
    job = 0;
  }
  DeleteDC(hdc);
  return job;
}

}  // namespace

// Looks for the drivers beside the program's own folder: /build/bin/velq-print gives
// /build/drivers/Velq2t, and bin/velq-print gives ./drivers/Velq2t. Without a usable program path
// the result is relative to the current folder.
std::string DefaultDriverDir() {
  WCHAR program[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(nullptr, program, MAX_PATH);
  // A length equal to MAX_PATH means the path was cut short, so it is treated like a failure.
  std::string path = n > 0 && n < MAX_PATH ? ToUtf8(program) : std::string();
  const size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return "drivers/Velq2t";
  const std::string bin = path.substr(0, cut);
  const size_t up = bin.find_last_of('/');
  return (up == std::string::npos ? std::string(".") : bin.substr(0, up)) + "/drivers/Velq2t";
}

int RunPrint(const PrintRequest& r, std::ostream& out, std::ostream& err) {
  const std::string driverDir = r.driverDir.empty() ? DefaultDriverDir() : r.driverDir;
  if (!IsFile(driverDir + "/" + ToUtf8(kGraphicsDll)))
    return Fail(err, "the driver folder " + driverDir + " has no " + ToUtf8(kGraphicsDll) +
                         " (build first, or give --driver-dir)");
  if (!graphics::SetDriverDirectory(FromUtf8(driverDir).c_str())) return Fail(err, "driver folder path too long");

  INT index = -1;
  std::string why;
  if (!FindModel(r.model.empty() ? kDefaultModel : r.model, &index, &why)) return Usage(err, why);
  INT count = 0;
  const DEVICENAMEENTRY* entry = &graphics::ModelTable(&count)[index];
  const std::u16string printer = r.printer.empty() ? std::u16string(entry->szDeviceName) : FromUtf8(r.printer);

  // A printer that exists keeps its model: the one asked for must be it.
  const DWORD access = r.settings.printer.empty() ? PRINTER_ACCESS_USE : PRINTER_ALL_ACCESS;
  // The access asked for depends on the request: using the printer is enough to print, but storing
  // printer options needs full access.
  if (HANDLE existing = OpenExisting(printer, access)) {
    const std::u16string installed = InstalledModel(existing);
    ClosePrinter(existing);
    INT installedIndex = -1;
    std::string ignored;
    // An installed model that the table does not know is passed over, and the chosen model stays
    // in force.
    if (!installed.empty() && FindModel(ToUtf8(installed), &installedIndex, &ignored) && installedIndex != index) {
      if (!r.model.empty())
        return Usage(err, "printer \"" + ToUtf8(printer) + "\" has the model " + ToUtf8(installed) + ", not " +
                              ToUtf8(entry->szDeviceName));
      // No model was asked for, so the printer's own takes the place of the default, and the table
      // entry is fetched again to match.
      index = installedIndex;
      entry = &graphics::ModelTable(&count)[index];
    }
  }
  const std::u16string model = entry->szDeviceName;
  if (std::string missing = MissingModelFile(entry->lpModelData, driverDir); !missing.empty())
    return Fail(err, "the driver folder " + driverDir + " has no " + missing + " (build first, or give --driver-dir)");

  // The model's control block, as the graphics DLL builds it: the default settings and the cores.
  _MCB* mcb = graphics::GetModelDataControlBlock(model.c_str(), nullptr, nullptr);
  if (mcb == nullptr) return Fail(err, "cannot load the driver's modules from " + driverDir, GetLastError());

  HANDLE h = OpenOrInstall(printer, mcb, driverDir, access, out, err);
  if (h == nullptr) return kExitFailure;
  // A copy of the whole default DEVMODE, private parts included, so that edits do not reach the
  // control block's own. The settings pointer leads into this vector, which must therefore not be
  // resized from here on.
  std::vector<BYTE> image(reinterpret_cast<const BYTE*>(mcb->lpDefaultDM),
                          reinterpret_cast<const BYTE*>(mcb->lpDefaultDM) + mcb->iCompleteDevmodeSize);
  auto* settings = reinterpret_cast<_CDEVMODE*>(image.data());
  // Loaded before the new options are applied; the other way round, the stored values would
  // overwrite them.
  LoadPrinterPart(mcb, h, settings);

  SettingsReport report;
  if (!r.settings.printer.empty()) {
    // A bad option ends the run before anything is stored, but a printer installed just above
    // stays installed.
    if (!ApplyPrinterOptions(mcb, r.settings.printer, settings, &report, &why)) {
      ClosePrinter(h);
      return Usage(err, why);
    }
    const DWORD size = static_cast<DWORD>(mcb->iOffsetSS - mcb->iOffsetPS);
    if (!SavePrinterDataToRegistry(h, image.data() + mcb->iOffsetPS, size)) {
      // Kept before ClosePrinter, which may change the last error.
      const DWORD code = GetLastError();
      ClosePrinter(h);
      return Fail(err, "cannot store the printer options", code);
    }
    out << "printer options stored with \"" << ToUtf8(printer) << "\":";
    for (const std::string& a : report.applied) out << " " << a;
    out << "\n";
    // The same report goes on to BuildJobDevmode; uncleared, the printer options would be listed
    // again as job settings.
    report.applied.clear();
  }
  ClosePrinter(h);

  std::vector<BYTE> devmode;
  if (!BuildJobDevmode(mcb, r.settings, settings, &devmode, &report, &why)) return Usage(err, why);
  if (!report.applied.empty()) {
    out << "job settings:";
    for (const std::string& a : report.applied) out << " " << a << ";";
    out << "\n";
  }
  for (const std::string& c : report.changedByRules) out << "note: the model's rules changed " << c << "\n";
  for (const std::string& c : report.outsideRange) out << "note: " << c << "; the driver holds it to its range\n";

  const std::string output = Absolute(r.output);
  // Checked before the job starts, so a wrong path is reported without printing anything.
  if (std::string problem = OutputProblem(output); !problem.empty())
    return Fail(err, "cannot write " + r.output + ": " + problem);
  const int job = PrintThroughGdi(printer, devmode, r, output, &why);
  if (job == 0) {
    // What a failed job left in the output is no print stream: it goes.
    struct stat st {};
    // True when the file was removed or was not there at all; only then may the message say that
    // nothing is left.
    const bool gone = unlink(output.c_str()) == 0 || stat(output.c_str(), &st) != 0;
    if (gone) why += "; no partial output is left at " + r.output;
    return Fail(err, why);
  }
  const std::string head = "printed job " + std::to_string(job) + " \"" + r.document + "\" on \"" + ToUtf8(printer) +
                           "\": " + std::to_string(r.pages) + (r.pages == 1 ? " page, " : " pages, ") +
                           Summary(*reinterpret_cast<const DEVMODEW*>(devmode.data()));
  // A job id alone does not prove that the file is written: the job may have been recorded into a
  // journal to be replayed. This call finds out which it was, with the request's limit on the
  // wait.
  const PassResult pass = FollowJob(printer, static_cast<DWORD>(job), r.document, output, r.waitSeconds);
  const std::string recorded = "recorded job " + std::to_string(job) + " into the journal " + pass.journal;
  // Only Direct and Done leave the switch and go on to the size and the PNG pages; the other
  // results return their own exit codes. A refused journal and an aborted replay share one code, a
  // timeout has another.
  switch (pass.pass) {
    case SecondPass::Direct:
      out << head << "\n";
      break;
    case SecondPass::Done:
      out << head << "\n" << recorded << "; the journal player printed it as job " << pass.replayJob << "\n";
      break;
    case SecondPass::Aborted:
      err << "velq-print: " << recorded << "; the journal player's job " << pass.replayJob
          << " of it was aborted\n";
      return kExitReplayFailed;
    case SecondPass::Refused:
      err << "velq-print: " << recorded << "; the journal player refused it: the journal is gone and no job of the "
          << "player printed it (nothing was written to " << r.output << ")\n";
      return kExitReplayFailed;
    case SecondPass::TimedOut:
      err << "velq-print: " << recorded << "; the journal player's job did not end within " << r.waitSeconds
          << (r.waitSeconds == 1 ? " second" : " seconds") << " (see --wait)\n";
      return kExitWaitTimedOut;
    case SecondPass::Unlisted:
      return Fail(err, "job " + std::to_string(job) + " is not in the job list of printer \"" + ToUtf8(printer) +
                           "\": whether it printed or was recorded cannot be told");
  }
  // Zeroed first, so that a failed stat reports 0 bytes and not a random size.
  struct stat st {};
  stat(output.c_str(), &st);
  out << "wrote " << output << " (" << st.st_size << " bytes)\n";

  if (!r.pngPrefix.empty()) {
    std::vector<std::string> files;
    // A rendering failure makes the command fail, yet the print stream written before it stays in
    // place.
    if (!RenderPngPages(output, Absolute(r.pngPrefix), r.dpi, &files, &why)) return Fail(err, why);
    out << "rendered " << files.size() << (files.size() == 1 ? " page" : " pages") << " at " << r.dpi
        << " dpi with Ghostscript" << (files.empty() ? " (the stream holds no page)" : ":");
    for (const std::string& f : files) out << " " << f;
    out << "\n";
  }
  return kExitOk;
}

}  // namespace velq::print
