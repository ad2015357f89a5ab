// velq-spool: manages the printers of the spool root.
#include <iostream>

#include "tools/spooladm/spool_commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return velq::spooladm::RunSpoolCommand(args, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "velq-spool: " << e.what() << "\n";
    return velq::spooladm::kExitFailure;
  }
}
