// The job list of each printer: its line form, and its file "joblist" in the printer's folder.
#include "platform/spooler/job_list.h"

#include <cstring>

#include "platform/base/errors.h"
#include "platform/base/internal/roots.h"
#include "platform/base/internal/text.h"
#include "platform/registry/internal/posix_io.h"
#include "platform/spooler/internal/job_list.h"
#include "platform/spooler/internal/printer_store.h"

namespace velq::plat {

namespace {

// Keeps each printer's recent jobs as a text file, one line per job, oldest first, with id,
// document, output and state separated by tabs. FormatJobLine and ParseJobLine are the two
// directions of that form, and escaping keeps raw tabs and newlines out of the fields.
// RecordJobState parses the current file, changes one entry and writes the whole list again;
// ReadPrinterJobList only reads it.
constexpr char kListFile[] = "joblist";
// A file beyond this cannot have been written by the list: it is not read.
constexpr size_t kMaxListBytes = kMaxListedJobs * (kMaxJobLineBytes + 1);

const char kHex[] = "0123456789abcdef";

// Appends text so that it holds no raw control character: byte 0x1B becomes \x1b, and a backslash
// is doubled so that Unescape can tell it from an escape. UTF-8 bytes from 0x80 up pass unchanged.
void Escape(std::string_view text, std::string* out) {
  for (char ch : text) {
    // Where char is signed, bytes from 0x80 up would be negative without this cast and be taken
    // for control characters.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\': *out += "\\\\"; break;
      case '\t': *out += "\\t"; break;
      case '\n': *out += "\\n"; break;
      case '\r': *out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          *out += "\\x";
          *out += kHex[c >> 4];
          *out += kHex[c & 15];
        } else {
          *out += ch;
        }
    }
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text of an escaped field of at most maxChars UTF-16 units; false for a bad escape, a raw
// control character or a text too long.
bool Unescape(std::string_view field, size_t maxChars, std::string* out) {
  out->clear();
  for (size_t i = 0; i < field.size(); ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if (c != '\\') {
      *out += field[i];
      continue;
    }
    if (++i >= field.size()) return false;
    switch (field[i]) {
      case '\\': *out += '\\'; break;
      case 't': *out += '\t'; break;
      case 'n': *out += '\n'; break;
      case 'r': *out += '\r'; break;
      case 'x': {
        // Here i stands on the 'x', and both digits must follow it. For \x1b, hi is 1, lo is 11
        // and v is 27.
        if (i + 2 >= field.size()) return false;
        const int hi = HexDigit(field[i + 1]), lo = HexDigit(field[i + 2]);
        if (hi < 0 || lo < 0) return false;
        const int v = hi * 16 + lo;
        if (v >= 0x20 && v != 0x7F) return false;  // only control characters are written so
        *out += static_cast<char>(v);
        // This leaves i on the second digit; the loop's own ++i moves past it.
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  // The limit counts UTF-16 units of the decoded text, not bytes, which is how RecordJobState
  // measures it too.
  return FromUtf8(*out).size() <= maxChars;
}

bool ParseId(std::string_view text, DWORD* id) {
  // Refusing a leading zero also refuses id 0. Ten digits cannot overflow the 64-bit sum, so the
  // range check can wait until after the loop.
  if (text.empty() || text.size() > 10 || text[0] == '0') return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > 0x7FFFFFFFu) return false;
  *id = static_cast<DWORD>(v);
  return true;
}

// The jobs of a list file's bytes; lines that are not jobs are passed over.
std::vector<SpoolJob> ParseList(const std::string* bytes) {
  std::vector<SpoolJob> jobs;
  // Null or oversized input yields an empty list, and the next RecordJobState then writes a file
  // with only its own entry.
  if (bytes == nullptr || bytes->size() > kMaxListBytes) return jobs;
  std::string_view rest(*bytes);
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    const std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    SpoolJob job;
    // Each line is written with its newline, so a last piece without one is incomplete and is
    // dropped even if it would parse.
    if (nl != std::string_view::npos && ParseJobLine(line, &job)) jobs.push_back(std::move(job));
  }
  // New entries are appended at the back, so the surplus is cut from the front.
  if (jobs.size() > kMaxListedJobs) jobs.erase(jobs.begin(), jobs.end() - kMaxListedJobs);
  return jobs;
}

}  // namespace

// These words are stored in the file, and ParseJobLine must accept the same ones.
const char* SpoolJobStateName(SpoolJobState state) {
  switch (state) {
    case SpoolJobState::Started: return "started";
    case SpoolJobState::Done: return "done";
    case SpoolJobState::Aborted: return "aborted";
  }
  return "started";
}

std::string FormatJobLine(const SpoolJob& job) {
  std::string line = std::to_string(job.id);
  line += '\t';
  Escape(job.document, &line);
  line += '\t';
  Escape(job.output, &line);
  line += '\t';
  line += SpoolJobStateName(job.state);
  return line;
}

bool ParseJobLine(std::string_view line, SpoolJob* job) {
  if (line.size() > kMaxJobLineBytes) return false;
  std::string_view fields[4];
  size_t n = 0;
  size_t start = 0;
  // The loop runs one step past the last character so that the end of the line closes the last
  // field. Empty fields are kept: an id, two empty fields and "done" still make four.
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] != '\t') continue;
    // A fifth field is refused before it could be stored beyond the array.
    if (n == 4) return false;
    fields[n++] = line.substr(start, i - start);
    start = i + 1;
  }
  if (n != 4) return false;
  // Parsing fills a local job, so *job stays unchanged when any field is refused.
  SpoolJob j;
  if (!ParseId(fields[0], &j.id)) return false;
  if (!Unescape(fields[1], kMaxJobDocumentChars, &j.document)) return false;
  if (!Unescape(fields[2], kMaxJobOutputChars, &j.output)) return false;
  if (fields[3] == "started") j.state = SpoolJobState::Started;
  else if (fields[3] == "done") j.state = SpoolJobState::Done;
  else if (fields[3] == "aborted") j.state = SpoolJobState::Aborted;
  else return false;
  *job = std::move(j);
  return true;
}

DWORD ReadPrinterJobList(std::u16string_view printer, std::vector<SpoolJob>* jobs) {
  try {
    jobs->clear();
    std::string folder;
    spool::PrinterConfig cfg;
    const DWORD rc = spool::FindPrinter(printer, &folder, &cfg);
    if (rc != ERROR_SUCCESS) return rc;
    std::string bytes;
    bool exists = false;
    const DWORD read = store::ReadStoreFile(folder, kListFile, &bytes, &exists, SpoolRoot());
    if (read != ERROR_SUCCESS) return read;
    // A printer without a list file is not an error: the call succeeds with an empty list.
    if (exists) *jobs = ParseList(&bytes);
    return ERROR_SUCCESS;
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

namespace spool {

DWORD RecordJobState(const std::string& folder, DWORD id, std::u16string_view document, const std::string& output,
                     SpoolJobState state) {
  try {
    // An output path that is too long is refused, not cut as the document name is, since a
    // shortened path would name a different file.
    if (FromUtf8(output).size() > kMaxJobOutputChars) return ERROR_FILENAME_EXCED_RANGE;
    SpoolJob job;
    job.id = id;
    job.document = ToUtf8(document.substr(0, kMaxJobDocumentChars));
    job.output = output;
    job.state = state;
    return store::AtomicUpdateFile(folder, kListFile, [&](const std::string* current, std::string* next, DWORD*) {
      // The list is parsed inside the callback so that the change applies to the content this
      // update was given, not to an earlier read.
      std::vector<SpoolJob> jobs = ParseList(current);
      auto same = jobs.end();
      for (auto it = jobs.begin(); it != jobs.end(); ++it)
        if (it->id == id) same = it;
      // With ids 5, 6, 7 listed, starting 5 again gives 6, 7, 5, while finishing 6 changes only
      // its state and keeps its place, document and output.
      if (state == SpoolJobState::Started || same == jobs.end()) {
        if (same != jobs.end()) jobs.erase(same);
        jobs.push_back(job);
      } else {
        same->state = state;
      }
      if (jobs.size() > kMaxListedJobs) jobs.erase(jobs.begin(), jobs.end() - kMaxListedJobs);
      next->clear();
      for (const SpoolJob& j : jobs) *next += FormatJobLine(j) + "\n";
      return store::UpdateResult::Write;
    }, SpoolRoot());
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace spool

}  // namespace velq::plat
