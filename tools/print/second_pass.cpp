// Following a job through the printer's job list to the end of its second pass.
#include "tools/print/second_pass.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/internal/text.h"
#include "platform/spooler/job_list.h"

namespace velq::print {

namespace {

using plat::SpoolJob;
using plat::SpoolJobState;

constexpr auto kPollInterval = std::chrono::milliseconds(25);

bool Gone(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// The list's entry of job id, or nullptr.
const SpoolJob* Find(const std::vector<SpoolJob>& jobs, DWORD id) {
  for (const SpoolJob& j : jobs)
    if (j.id == id) return &j;
  return nullptr;
}

// The player's job: after the recorded one, of the same document, into the same output.
const SpoolJob* Replay(const std::vector<SpoolJob>& jobs, DWORD own, const std::string& document,
                       const std::string& output) {
  bool after = false;
  for (const SpoolJob& j : jobs) {
    if (j.id == own) {
      after = true;
      continue;
    }
    if (after && j.document == document && j.output == output) return &j;
  }
  return nullptr;
}

}  // namespace

PassResult FollowJob(const std::u16string& printer, DWORD job, const std::string& document, const std::string& output,
                     int waitSeconds) {
  PassResult result;
  // The list keeps a document's name cut to its length.
  const std::string listed = plat::ToUtf8(plat::FromUtf8(document).substr(0, plat::kMaxJobDocumentChars));
  std::vector<SpoolJob> jobs;
  if (plat::ReadPrinterJobList(printer, &jobs) != ERROR_SUCCESS) return result;
  const SpoolJob* own = Find(jobs, job);
  if (own == nullptr) return result;
  if (own->output == output) {
    result.pass = SecondPass::Direct;
    return result;
  }
  result.journal = own->output;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
  for (;;) {
    const bool journalGone = Gone(result.journal);
    if (plat::ReadPrinterJobList(printer, &jobs) == ERROR_SUCCESS) {
      const SpoolJob* replay = Replay(jobs, job, listed, output);
      if (replay != nullptr && replay->state != SpoolJobState::Started) {
        result.pass = replay->state == SpoolJobState::Done ? SecondPass::Done : SecondPass::Aborted;
        result.replayJob = replay->id;
        return result;
      }
      if (journalGone && replay == nullptr) {
        result.pass = SecondPass::Refused;
        return result;
      }
    }
    if (std::chrono::steady_clock::now() >= until) {
      result.pass = SecondPass::TimedOut;
      return result;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace velq::print
