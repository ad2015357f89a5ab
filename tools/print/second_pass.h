// The second pass of a recorded job. On a printer whose printer interface DLL hands jobs off, a job
// the job-finishing core records is written into a journal (its own job's output in the printer's
// job list is then not the command's output), and the journal player, started at its end, prints
// it as a job of its own into the command's output and deletes the journal. The command follows
// this through the printer's job list.
#pragma once

#include <string>

#include "platform/base/types.h"

namespace velq::print {

enum class SecondPass {
  Direct,    // the job printed into the command's output itself: nothing to wait for
  Done,      // the player's job of the document is done
  Aborted,   // the player's job of the document was aborted
  Refused,   // the journal went without a job of the player: the player refused it
  TimedOut,  // neither came within the time given
  Unlisted,  // the printer's job list does not show the job: it cannot be followed
};

struct PassResult {
  SecondPass pass = SecondPass::Unlisted;
  std::string journal;  // the recorded job's output: its journal
  DWORD replayJob = 0;  // the player's job (Done, Aborted)
};

// Follows job `job` of the printer, printed with that document name into `output` (a native
// path), for at most waitSeconds: the player's job is a later job of the list with the same
// document and output. The journal's going counts only after the list has been read again, since
// the player ends its job before it deletes the journal.
PassResult FollowJob(const std::u16string& printer, DWORD job, const std::string& document, const std::string& output,
                     int waitSeconds);

}  // namespace velq::print
