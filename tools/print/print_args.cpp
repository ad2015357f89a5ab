// Parsing the print command's command line.
#include "tools/print/print_args.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>

namespace velq::print {

// Turns the argument list into a PrintRequest in one pass from left to right, then checks the
// rules that join several options, so that their order does not matter there. Options other than
// help take the next argument as their value; a repeated one replaces the earlier value, while
// NAME=VALUE options pile up in the order given. Whether a model, paper or setting exists is left
// to the job code. After an error the request may be partly filled and must not be used. The
// ranges in this text repeat those the parser enforces, so change both together.
const char kUsage[] =
    "usage: velq-print [OPTIONS]\n"
    "\n"
    "Prints a job through the driver as an application prints it (GDI client, graphics DLL,\n"
    "PostScript core, spooler) and writes the print stream to a file. The printer is installed on\n"
    "first use under the model's device name, with the family's driver folder.\n"
    "\n"
    "options:\n"
    "  --model NAME              the model (default: the printer's model, or \"TOVAR QN-410 PS\"\n"
    "                            for a new printer; a part of the name that only one model has,\n"
    "                            such as QN-450, will do)\n"
    "  --printer NAME            the printer to print on (default: the model's device name); a new\n"
    "                            printer is installed with the model, which it keeps\n"
    "  --driver-dir DIR          the family's driver folder (default: drivers/Velq2t of the build)\n"
    "  --spool-root DIR          the spool root (default: VELQ_SPOOL_ROOT, or the per-user one)\n"
    "  --pages N                 pages of the job (default 1)\n"
    "  --content sample|vector|text|image|blank\n"
    "                            what the pages show:\n"
    "                            sample: the sample document (default); its pages take turns:\n"
    "                              vector art with pens, curves, fills, hatches, a clip path and\n"
    "                              a turned group, then text in DejaVu Serif, Sans and Sans Mono\n"
    "                              with a Latin-1 line, underline, strike-out, a line turned by\n"
    "                              45 degrees and a line of CJK in Droid Sans Fallback; when it\n"
    "                              has more than one page, the last shows the photo\n"
    "                            vector: on every page the benchmark page of 500 filled and\n"
    "                              stroked paths\n"
    "                            text: on every page the benchmark text page: lines of DejaVu\n"
    "                              Sans (9 pt, see --text-size) 4/3 of the size apart, as\n"
    "                              many as the page holds up to 60 (60 lines at 9 pt)\n"
    "                            image: on every page a photo-like RGB image of 2400 x 3000\n"
    "                              pixels placed by StretchDIBits at 300 dpi (shrunk to the\n"
    "                              printable area when it is larger)\n"
    "                            blank: nothing\n"
    "  --text-size POINTS        with --content text: the size of the lines, from 1 to 720\n"
    "                            (default 9)\n"
    "  --image FILE              with --content image (implied): this PNG in place of the photo\n"
    "  --paper NAME|CODE         a paper of the model (\"A4\", \"Letter\"...) or its DEVMODE code\n"
    "  --orientation portrait|landscape\n"
    "  --copies N\n"
    "  --duplex none|long|short\n"
    "  --set NAME=VALUE          a document option by its setting id (1001...) or field name;\n"
    "                            may be given more than once (iColourModel=1 prints in colour,\n"
    "                            the DEVMODE's dmColor following it)\n"
    "  --printer-option NAME=VALUE\n"
    "                            a printer option (2001... or a field of the printer-sticky part),\n"
    "                            stored with the printer; may be given more than once\n"
    "  --document TITLE          the document name (default \"Velq print job\")\n"
    "  --output FILE             the print stream (default velq-job.ps)\n"

    "  --png PREFIX              also render the pages with Ghostscript to PREFIX-1.png, ...\n"
    "  --dpi N                   PNG resolution (default 72)\n"
    "  --wait SECONDS            how long to wait for the journal player's replay of a job the\n"
    "                            job-finishing core records (default 60)\n"
    "  --help                    this text\n"
    "\n"
    "A job whose settings ask for job finishing (N-up, booklet, collation and the like, or\n"
    "--set fEnableCharSubst=1) is recorded into a journal; at its end the journal player\n"
    "prints it into the output file, and the command returns once that replay is done.\n"
    "\n"
    "exit codes: 0 printed (a recorded job: its replay is done), 1 failed, 2 bad command line\n"
    "(also a model, paper, setting or value that does not exist, or a model other than the\n"
    "printer's), 3 the journal player refused the recorded job's journal or aborted its replay,\n"
    "4 the replay did not end within the wait\n";

namespace {

// Reads a decimal number in the closed range from low to high; *out is left alone on failure.
// Leading blanks and a sign pass, as strtol accepts them, but the whole text must be used up:
// "12x" fails because the scan stops at the x.
bool Number(const std::string& text, int low, int high, int* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // errno catches numbers too large for a long, which strtol would otherwise return as the nearest
  // limit. Text without digits, such as "abc", leaves end at its first character and fails too.
  // The bounds are ints, so the cast that follows loses nothing.
  if (errno != 0 || *end != 0 || v < low || v > high) return false;
  *out = static_cast<int>(v);
  return true;
}

// Cuts at the first equals sign, so the value may hold more of them or be empty: "a=b=c" gives the
// name a and the value "b=c". A missing name, as in "=x", is refused.
bool SplitAssignment(const std::string& text, Assignment* a) {
  const size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  a->name = text.substr(0, eq);
  a->value = text.substr(eq + 1);
  return true;
}

}  // namespace

// Stops at the first problem or at help, whichever comes first: "--pages 0 --help" is an error, as
// the 0 is refused before help is seen. *why is set only with Error.
ParseResult ParsePrintArgs(const std::vector<std::string>& args, PrintRequest* r, std::string* why) {
  // Remembers that the option was typed, which the stored number cannot tell: giving the default
  // size looks the same as leaving it out.
  bool textSizeGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& opt = args[i];
    // Tested before the check for a following value, because help is the one option that takes
    // none.
    if (opt == "--help" || opt == "-h") return ParseResult::Help;
    if (opt.rfind("--", 0) != 0) {
      *why = "unexpected argument \"" + opt + "\"";
      return ParseResult::Error;
    }
    if (i + 1 >= args.size()) {
      *why = "option " + opt + " needs a value";
      return ParseResult::Error;
    }
    // The step over the value happens here, so the loop's own increment lands on the next option.
    // The value is taken even when it starts with dashes: "--pages --help" fails as a bad number
    // and shows no help.
    const std::string& v = args[++i];
    Assignment a;
    if (opt == "--model")
      r->model = v;
    else if (opt == "--printer")
      r->printer = v;
    else if (opt == "--driver-dir")
      r->driverDir = v;
    else if (opt == "--spool-root")
      setenv("VELQ_SPOOL_ROOT", v.c_str(), 1);
    else if (opt == "--paper")
      r->settings.paper = v;
    else if (opt == "--orientation")
      r->settings.orientation = v;
    else if (opt == "--duplex")
      r->settings.duplex = v;
    else if (opt == "--document")
      r->document = v;
    else if (opt == "--output")
      r->output = v;
    else if (opt == "--png")
      r->pngPrefix = v;
    else if (opt == "--content") {
      if (v == "sample")
        r->content = Content::Sample;
      else if (v == "vector")
        r->content = Content::Vector;
      else if (v == "text")
        r->content = Content::Text;
      else if (v == "image")
        r->content = Content::Image;
      else if (v == "blank")
        r->content = Content::Blank;
      else {
        *why = "--content is sample, vector, text, image or blank, not \"" + v + "\"";
        return ParseResult::Error;
      }
    } else if (opt == "--image") {
      // The file implies the image content at this point of the line only. A later --content can
      // still replace it, which the check after the loop refuses: "--image a.png --content text"
      // is an error, while the reverse order ends as an image job.
      r->imageFile = v;
      r->content = Content::Image;
    }
    else if (opt == "--pages" || opt == "--copies" || opt == "--dpi" || opt == "--text-size" || opt == "--wait") {
      int n = 0;
      // Zero is allowed for the wait alone; pages, copies, dpi and text size start at 1.
      const int low = opt == "--text-size" ? kTextSizeMin : opt == "--wait" ? 0 : 1;
      const int high = opt == "--dpi" ? 2400 : opt == "--text-size" ? kTextSizeMax : opt == "--wait" ? 86400 : 100000;
      if (!Number(v, low, high, &n)) {
        *why = opt + " takes a number from " + std::to_string(low) + " to " + std::to_string(high) + ", not \"" + v +
               "\"";
        return ParseResult::Error;
      }
      (opt == "--pages"    ? r->pages
       : opt == "--copies" ? r->settings.copies
       : opt == "--dpi"    ? r->dpi
       : opt == "--wait"   ? r->waitSeconds
                           : r->textSize) = n;
      if (opt == "--text-size") textSizeGiven = true;
    } else if (opt == "--set" || opt == "--printer-option") {
      if (!SplitAssignment(v, &a)) {
        *why = opt + " takes NAME=VALUE, not \"" + v + "\"";
        return ParseResult::Error;
      }
      (opt == "--set" ? r->settings.document : r->settings.printer).push_back(a);
    } else {
      *why = "unknown option " + opt;
      return ParseResult::Error;
    }
    // Empty numbers, contents and assignments have been refused above, so this catches the text
    // options, such as --output "". The empty value is already stored by now, which does no harm
    // to a request that is given up.
    if (v.empty() && opt != "--printer-option" && opt != "--set") {
      *why = "option " + opt + " needs a value";
      return ParseResult::Error;
    }
  }
  // Checked after the loop because --content may follow --text-size. A size without --content text
  // is refused, so that it is not silently ignored.
  if (textSizeGiven && r->content != Content::Text) {
    *why = "--text-size goes with --content text";
    return ParseResult::Error;
  }
  if (!r->imageFile.empty() && r->content != Content::Image) {
    *why = "--image goes with --content image";
    return ParseResult::Error;
  }
  // An empty string means the option was not given. The comparison is exact, so "Portrait" is
  // refused.
  if (!r->settings.orientation.empty() && r->settings.orientation != "portrait" &&
      r->settings.orientation != "landscape") {
    *why = "--orientation is portrait or landscape, not \"" + r->settings.orientation + "\"";
    return ParseResult::Error;
  }
  if (!r->settings.duplex.empty() && r->settings.duplex != "none" && r->settings.duplex != "long" &&
      r->settings.duplex != "short") {
    *why = "--duplex is none, long or short, not \"" + r->settings.duplex + "\"";
    return ParseResult::Error;
  }
  return ParseResult::Ok;
}

}  // namespace velq::print
