// velq-print: prints a job of a chosen model to a file through the driver.
#include <iostream>

#include "tools/print/print_args.h"
#include "tools/print/print_job.h"

// Parses the command line into a request, runs it and returns the outcome as the exit code. Help
// goes to standard output and counts as success; a bad command line goes to standard error; an
// exception from parsing or printing becomes the failure code.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    velq::print::PrintRequest request;
    std::string why;
    switch (velq::print::ParsePrintArgs(args, &request, &why)) {
      case velq::print::ParseResult::Help:
        std::cout << velq::print::kUsage;
        return velq::print::kExitOk;
      case velq::print::ParseResult::Error:
        std::cerr << "velq-print: " << why << "\nTry 'velq-print --help'.\n";
        return velq::print::kExitUsage;
      case velq::print::ParseResult::Ok:
        break;
    }
    return velq::print::RunPrint(request, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "velq-print: " << e.what() << "\n";
    return velq::print::kExitFailure;
  }
}
