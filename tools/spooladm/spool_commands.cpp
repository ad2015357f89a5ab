/*
 * Runs one printer management command against the spool root and turns the result into text on two
 * streams and an exit code. RunSpoolCommand consumes the leading options, then passes the
 * remaining arguments to one handler with the command word still at index 0, so "remove X" arrives
 * as two arguments. Handlers check their arguments before they touch the spooler. Those that go
 * through a printer handle open it with OpenByName and close it on each path after that. The spool
 * root travels through the environment, so it has to be set before a handler starts.
 */
#include "tools/spooladm/spool_commands.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/base/errors.h"
#include "platform/base/internal/text.h"
#include "platform/spooler/job_list.h"
#include "platform/spooler/spooler.h"
#include "tools/spooladm/spool_values.h"

namespace velq::spooladm {

namespace {

using velq::plat::FromUtf8;
using velq::plat::ToUtf8;

// The text passes through C++ escaping once, so four backslashes here print as two. Names and
// defaults given here have to be kept in step with RunSpoolCommand and the handlers.
constexpr char kUsage[] =
    "usage: velq-spool [--spool-root DIR] COMMAND [ARGUMENTS]\n"
    "\n"
    "Manages the printers of the spool root (VELQ_SPOOL_ROOT, or the per-user default).\n"
    "\n"
    "commands:\n"
    "  add PRINTER --driver-dir DIR --model NAME [--graphics FILE] [--ui FILE] [--data FILE]\n"
    "      [--port PORT] [--devmode FILE]\n"
    "      install a printer of the driver folder DIR for the model NAME. FILEs are names in DIR;\n"
    "      the graphics DLL defaults to <folder name>.DLL, the printer interface DLL to\n"
    "      <folder name>4.DLL when it is there (--ui \"\" for none); the port defaults to LPT1:.\n"
    "      The printer interface DLL gets its printer event once the printer is installed.\n"
    "  list\n"
    "      one line per printer: name, model and port, separated by tabs\n"
    "  jobs PRINTER\n"
    "      the printer's last jobs, oldest first, one line per job: id, document name, output\n"
    "      file and state (started, done or aborted), separated by tabs; a backslash, tab,\n"
    "      newline or other control character in a name is written as \\\\, \\t, \\n, \\r or \\xHH\n"
    "  remove PRINTER\n"
    "      delete the printer and everything it holds\n"
    "  show PRINTER\n"
    "      the printer's settings, driver files and printer data\n"
    "  set PRINTER VALUE dword NUMBER | string TEXT | hex HEXBYTES | binary FILE\n"
    "      store a printer data value (NUMBER decimal or 0x hexadecimal; HEXBYTES pairs of\n"
    "      hexadecimal digits; FILE whose bytes become the value)\n"
    "\n"
    "exit codes: 0 done, 1 failed, 2 bad command line\n";

// Returns the exit code so that a handler can report and leave in one return statement; Failure
// works the same way.
int Usage(std::ostream& err, const std::string& why) {
  err << "velq-spool: " << why << "\n" << "Try 'velq-spool --help'.\n";
  return kExitUsage;
}

// The code is a parameter rather than a GetLastError call made here, because some callers close a
// handle first and others get the code as a return value.
int Failure(std::ostream& err, const std::string& what, DWORD code) {
  err << "velq-spool: " << what << ": " << ErrorText(code) << "\n";
  return kExitFailure;
}

// A command's own arguments: positionals and "--name value" options of the allowed names.
struct Parsed {
  std::vector<std::string> positional;
  // Keyed by the option as typed, dashes included, such as "--model".
  std::map<std::string, std::string> options;
};

// Parsing starts at index from, which lets a handler skip its command word. On false, *why holds
// the reason and *p may be partly filled.
bool ParseArgs(const std::vector<std::string>& args, size_t from, const std::vector<std::string>& allowed,
               Parsed* p, std::string* why) {
  for (size_t i = from; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A bare "--" or a single-dash word such as "-x" fails this test and counts as a positional.
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      bool known = false;
      for (const auto& o : allowed) known = known || o == a;
      if (!known) {
        *why = "unknown option " + a;
        return false;
      }
      if (i + 1 >= args.size()) {
        *why = "option " + a + " needs a value";
        return false;
      }
      // The next argument is taken as the value whatever it looks like: "--ui --data" sets --ui to
      // "--data". An empty value is accepted, and a repeated option keeps its last value.
      p->options[a] = args[++i];
    } else {
      p->positional.push_back(a);
    }
  }
  return true;
}

// Opens a printer by its UTF-8 name; nullptr with the failure reported on err.
HANDLE OpenByName(const std::string& name, DWORD access, std::ostream& err) {
  // A named, non-const copy, because OpenPrinterW takes a mutable string pointer. The caller owns
  // the returned handle and must close it.
  std::u16string w = FromUtf8(name);
  PRINTER_DEFAULTSW d{nullptr, nullptr, access};
  HANDLE h = nullptr;
  if (!OpenPrinterW(w.data(), &h, &d)) {
    Failure(err, "cannot open printer \"" + name + "\"", GetLastError());
    return nullptr;
  }
  return h;
}

// Trailing separators go first, otherwise "drivers/laser/" would give an empty name instead of
// "laser". Both kinds of slash are separators, whatever the host.
std::string BaseName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
  size_t cut = p.find_last_of("/\\");
  return cut == std::string::npos ? p : p.substr(cut + 1);
}

// stat follows symbolic links, so a link to a regular file counts, while a folder of that name
// does not.
bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Settles the defaults and checks the DEVMODE file first, then leaves the installation to one
// VelqInstallPrinter call, so a bad command line or DEVMODE file ends the command before anything
// is installed.
int Add(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Parsed p;
  std::string why;
  if (!ParseArgs(args, 1,
                 {"--driver-dir", "--model", "--graphics", "--ui", "--data", "--port", "--devmode"}, &p, &why))
    return Usage(err, why);
  if (p.positional.size() != 1) return Usage(err, "add takes one printer name");
  if (!p.options.count("--driver-dir")) return Usage(err, "add needs --driver-dir");
  if (!p.options.count("--model")) return Usage(err, "add needs --model");
  const std::string& name = p.positional[0];
  const std::string dir = p.options["--driver-dir"];
  const std::string base = BaseName(dir);
  const std::string graphics = p.options.count("--graphics") ? p.options["--graphics"] : base + ".DLL";
  std::string ui;
  // The option's presence decides, not its value: --ui "" leaves ui empty and suppresses the
  // lookup, so no interface DLL is passed on.
  if (p.options.count("--ui")) ui = p.options["--ui"];
  else if (FileExists(dir + "/" + base + "4.DLL")) ui = base + "4.DLL";

  std::string devmode;
  if (p.options.count("--devmode")) {
    std::ifstream f(p.options["--devmode"], std::ios::binary);
    if (!f) return Failure(err, "cannot read " + p.options["--devmode"], ERROR_FILE_NOT_FOUND);
    std::ostringstream s;
    s << f.rdbuf();
    devmode = s.str();
    DEVMODEW head{};
    // dmSize and dmDriverExtra lie before dmFields, so this prefix is all that the size check
    // needs; a shorter file cannot supply them.
    if (devmode.size() < offsetof(DEVMODEW, dmFields))
      return Failure(err, p.options["--devmode"] + " is not a DEVMODE", ERROR_INVALID_DATA);
    std::memcpy(&head, devmode.data(), offsetof(DEVMODEW, dmFields));
    // The two sizes must account for the file exactly: dmSize 220 with dmDriverExtra 100 needs 320
    // bytes. The lower bound on dmSize stops a file from declaring its header fields as driver
    // data.
    if (static_cast<size_t>(head.dmSize) + head.dmDriverExtra != devmode.size() ||
        head.dmSize < offsetof(DEVMODEW, dmFields))
      return Failure(err, p.options["--devmode"] + " is not a DEVMODE of its own size", ERROR_INVALID_DATA);
  }

  // Looking up an absent option with [] yields an empty string, which the call below turns into a
  // null pointer for the data file and the port. The strings are named so that their c_str
  // pointers last through that call.
  const std::u16string wName = FromUtf8(name), wModel = FromUtf8(p.options["--model"]), wDir = FromUtf8(dir),
                       wGraphics = FromUtf8(graphics), wUi = FromUtf8(ui), wData = FromUtf8(p.options["--data"]),
                       wPort = FromUtf8(p.options["--port"]);
  // An empty string here means that --devmode was not given, since an empty file has already
  // failed the size check. dm points into devmode, which must not change before the call.
  const auto* dm = devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devmode.data());
  if (!VelqInstallPrinter(wName.c_str(), wModel.c_str(), wDir.c_str(), wGraphics.c_str(),
                          ui.empty() ? nullptr : wUi.c_str(), wData.empty() ? nullptr : wData.c_str(),
                          wPort.empty() ? nullptr : wPort.c_str(), dm))
  {
    // Saved before the message is put together, so that nothing done in between can replace the
    // last error.
    const DWORD code = GetLastError();
    return Failure(err,
                   "cannot add printer \"" + name + "\"" +
                       (code == ERROR_INVALID_PARAMETER ? " (DLL and data file names are names inside the driver folder)" : ""),
                   code);
  }
  out << "added " << name << "\n";
  return kExitOk;
}

int List(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) return Usage(err, "list takes no arguments");
  DWORD needed = 0, count = 0;
  // The first call passes no buffer and only asks for the size. ERROR_INSUFFICIENT_BUFFER is the
  // expected answer; success means there was nothing to return.
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count) &&
      GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return Failure(err, "cannot list printers", GetLastError());
  // At least one byte, so that data() is a real pointer even when needed is 0.
  std::vector<BYTE> buf(needed ? needed : 1);
  // This call sets the count used below. If the list has outgrown the buffer since the first call,
  // the command fails instead of printing part of it.
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), needed, &needed, &count))
    return Failure(err, "cannot list printers", GetLastError());
  const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  for (DWORD i = 0; i < count; ++i)
    out << ToUtf8(p2[i].pPrinterName) << "\t" << ToUtf8(p2[i].pDriverName) << "\t" << ToUtf8(p2[i].pPortName) << "\n";
  return kExitOk;
}

int Jobs(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) return Usage(err, "jobs takes one printer name");
  std::vector<plat::SpoolJob> jobs;
  // The job list is read by printer name, without a handle, and the error code is the return value
  // rather than the last error.
  const DWORD rc = plat::ReadPrinterJobList(FromUtf8(args[1]), &jobs);
  if (rc != ERROR_SUCCESS) return Failure(err, "cannot read the jobs of printer \"" + args[1] + "\"", rc);
  for (const plat::SpoolJob& job : jobs) out << plat::FormatJobLine(job) << "\n";
  return kExitOk;
}

int Remove(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) return Usage(err, "remove takes one printer name");
  HANDLE h = OpenByName(args[1], PRINTER_ALL_ACCESS, err);
  if (!h) return kExitFailure;
  const bool ok = DeletePrinter(h) != FALSE;
  // Taken before ClosePrinter, which could overwrite it; it has a meaning only when ok is false.
  const DWORD code = GetLastError();
  ClosePrinter(h);
  if (!ok) return Failure(err, "cannot remove printer \"" + args[1] + "\"", code);
  out << "removed " << args[1] << "\n";
  return kExitOk;
}

// A record of a size-query call pair (GetPrinterW, GetPrinterDriverW).
template <typename F>
bool Query(F call, std::vector<BYTE>* buf) {
  DWORD needed = 0;
  // Any other error ends the query and stays in GetLastError for the caller to report.
  if (!call(nullptr, 0, &needed) && GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
  buf->assign(needed ? needed : 1, 0);
  return call(buf->data(), needed, &needed) != FALSE;
}

// A null pointer and an empty string look the same to the user.
std::string OrNone(LPCWSTR s) { return s && s[0] ? ToUtf8(s) : std::string("(none)"); }

int Show(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) return Usage(err, "show takes one printer name");
  HANDLE h = OpenByName(args[1], PRINTER_ACCESS_USE, err);
  if (!h) return kExitFailure;
  std::vector<BYTE> info, driver;
  // && skips the driver query once the printer query has failed, so the last error read below
  // belongs to the call that failed.
  const bool ok =
      Query([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(h, 2, b, n, need); }, &info) &&
      Query([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterDriverW(h, nullptr, 2, b, n, need); }, &driver);
  if (!ok) {
    const DWORD code = GetLastError();
    ClosePrinter(h);
    return Failure(err, "cannot read printer \"" + args[1] + "\"", code);
  }
  const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  const auto* d2 = reinterpret_cast<const DRIVER_INFO_2W*>(driver.data());
  out << "Printer:        " << ToUtf8(p2->pPrinterName) << "\n"
      << "Model:          " << ToUtf8(p2->pDriverName) << "\n"
      << "Port:           " << ToUtf8(p2->pPortName) << "\n"
      << "Graphics DLL:   " << OrNone(d2->pDriverPath) << "\n"
      << "Interface DLL:  " << OrNone(d2->pConfigFile) << "\n"
      << "Data file:      " << OrNone(d2->pDataFile) << "\n"
      << "DEVMODE:        ";
  if (p2->pDevMode)
    out << (p2->pDevMode->dmSize + p2->pDevMode->dmDriverExtra) << " bytes\n";
  else
    out << "(none)\n";
  out << "Printer data:\n";
  DWORD maxName = 0, maxData = 0, type = 0;
  // With index 0 and no buffers the call reports the longest name and the largest data in bytes,
  // so one pair of buffers serves all the values.
  DWORD rc = EnumPrinterDataW(h, 0, nullptr, 0, &maxName, &type, nullptr, 0, &maxData);
  if (rc == ERROR_MORE_DATA) {
    // maxName counts bytes, so 24 gives 12 units plus one to spare.
    std::vector<WCHAR> name(maxName / 2 + 1);
    std::vector<BYTE> data(maxData + 1);
    // The loop has no count to test; it runs until the call returns something other than success,
    // normally ERROR_NO_MORE_ITEMS.
    for (DWORD i = 0;; ++i) {
      DWORD cbName = 0, cbData = 0;
      rc = EnumPrinterDataW(h, i, name.data(), static_cast<DWORD>(name.size() * 2), &cbName, &type, data.data(),
                            static_cast<DWORD>(data.size()), &cbData);
      if (rc != ERROR_SUCCESS) break;
      // The data's length is passed explicitly, so a binary value with zero bytes inside is
      // formatted whole.
      out << "  " << ToUtf8(name.data()) << " = "
          << FormatValue(type, std::string(reinterpret_cast<const char*>(data.data()), cbData)) << "\n";
    }
  }
  ClosePrinter(h);
  // ERROR_NO_MORE_ITEMS is the good ending both for a printer without data, where the loop was
  // skipped, and after the last value. With another code, the settings and values read so far have
  // already been printed.
  if (rc != ERROR_NO_MORE_ITEMS) return Failure(err, "cannot read the printer data", rc);
  return kExitOk;
}

int Set(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 5) return Usage(err, "set takes PRINTER VALUE TYPE DATA");
  DWORD type = 0;
  std::string bytes, why;
  // The value is parsed before the printer is opened, so a malformed number or an unreadable file
  // leaves the printer untouched.
  const int parsed = ParseTypedValue(args[3], args[4], &type, &bytes, &why);
  if (parsed == kExitUsage) return Usage(err, why);
  // These failures come with a message but no error code, so they are written directly instead of
  // through Failure.
  if (parsed != kExitOk) {
    err << "velq-spool: " << why << "\n";
    return kExitFailure;
  }
  HANDLE h = OpenByName(args[1], PRINTER_ALL_ACCESS, err);
  if (!h) return kExitFailure;
  std::u16string value = FromUtf8(args[2]);
  // The result is returned, not left in GetLastError, so closing the handle first does not disturb
  // it.
  const DWORD rc = SetPrinterDataW(h, value.data(), type, reinterpret_cast<LPBYTE>(bytes.data()),
                                   static_cast<DWORD>(bytes.size()));
  ClosePrinter(h);
  if (rc != ERROR_SUCCESS) return Failure(err, "cannot set \"" + args[2] + "\"", rc);
  out << "set " << args[2] << " = " << FormatValue(type, bytes) << "\n";
  return kExitOk;
}

}  // namespace

// Some texts are worded for one command: ERROR_PATH_NOT_FOUND speaks of the driver folder
// whichever call returned it. Check the wording before a new command reports through here.
std::string ErrorText(DWORD code) {
  const char* text = nullptr;
  switch (code) {
    case ERROR_FILE_NOT_FOUND: text = "not found"; break;
    case ERROR_PATH_NOT_FOUND: text = "the driver folder does not exist"; break;
    case ERROR_ACCESS_DENIED: text = "access denied"; break;
    case ERROR_INVALID_PARAMETER: text = "invalid parameter"; break;
    case ERROR_INVALID_DATA: text = "invalid data"; break;
    case ERROR_DISK_FULL: text = "the disk is full"; break;
    case ERROR_BADDB: text = "the stored data are damaged"; break;
    case ERROR_CANCELLED: text = "refused by the printer interface DLL"; break;
    case ERROR_UNKNOWN_PRINTER_DRIVER: text = "the graphics DLL is not in the driver folder"; break;
    case ERROR_INVALID_PRINTER_NAME: text = "no such printer, or not a valid printer name"; break;
    case ERROR_PRINTER_ALREADY_EXISTS: text = "a printer of that name exists"; break;
    default: break;
  }
  // The number is appended in both cases: code 5 gives "access denied (error 5)", and a code
  // without a text gives "failed (error N)".
  return std::string(text ? text : "failed") + " (error " + std::to_string(code) + ")";
}

int RunSpoolCommand(const std::vector<std::string>& argsIn, std::ostream& out, std::ostream& err) {
  // A copy, because the loop below erases the options it has consumed.
  std::vector<std::string> args = argsIn;
  // Handles options in front of the command only. A lone "-" is too short to match and is taken as
  // the command.
  while (!args.empty() && args[0].size() > 1 && args[0][0] == '-') {
    if (args[0] == "--help" || args[0] == "-h") {
      out << kUsage;
      return kExitOk;
    }
    if (args[0] == "--spool-root") {
      if (args.size() < 2 || args[1].empty()) return Usage(err, "--spool-root needs a folder");
      // Changes the environment of the whole process and replaces an inherited value; if the
      // option is repeated, the last folder wins.
      setenv("VELQ_SPOOL_ROOT", args[1].c_str(), 1);
      args.erase(args.begin(), args.begin() + 2);
      continue;
    }
    return Usage(err, "unknown option " + args[0]);
  }
  if (args.empty()) return Usage(err, "no command given");
  // A help request anywhere wins before a handler runs, so "remove X --help" removes nothing. This
  // also holds where the word was meant as a name or an option's value.
  for (const auto& a : args)
    if (a == "--help" || a == "-h") {
      out << kUsage;
      return kExitOk;
    }
  // Refers into args, which must not be modified from here on. Commands are matched exactly, case
  // included.
  const std::string& cmd = args[0];
  if (cmd == "add") return Add(args, out, err);
  if (cmd == "list") return List(args, out, err);
  if (cmd == "jobs") return Jobs(args, out, err);
  if (cmd == "remove") return Remove(args, out, err);
  if (cmd == "show") return Show(args, out, err);
  if (cmd == "set") return Set(args, out, err);
  return Usage(err, "unknown command \"" + cmd + "\"");
}

}  // namespace velq::spooladm
