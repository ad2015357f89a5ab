// The print command's command line.
#pragma once

#include <string>
#include <vector>

#include "tools/print/print_job.h"

namespace velq::print {

extern const char kUsage[];

enum class ParseResult { Ok, Help, Error };

// The arguments after the program name. --spool-root sets VELQ_SPOOL_ROOT for the run.
ParseResult ParsePrintArgs(const std::vector<std::string>& args, PrintRequest* request, std::string* why);

}  // namespace velq::print
