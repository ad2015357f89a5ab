// The commands of velq-spool, callable in-process: each takes the command line after the program
// name and writes its results to out and its complaints to err.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/base/types.h"

namespace velq::spooladm {

// Exit codes of the commands.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int RunSpoolCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// A short reason for a platform error code, with the code.
std::string ErrorText(DWORD code);

}  // namespace velq::spooladm
