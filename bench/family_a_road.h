// The family-A driver installed in a private home, with a job DEVMODE built from its model
// defaults: what the benchmarks that print or measure through the real driver share.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "graphics/driver_state.h"
#include "graphics/mcb_cache.h"
#include "platform/base/internal/text.h"
#include "platform/spooler/spooler.h"
#include "tools/print/job_settings.h"

namespace velq::bench {

using velq::plat::FromUtf8;

constexpr char16_t kPrinter[] = u"TOVAR QN-410 PS";

// A private home with the printer installed, and the job's DEVMODE.
struct Road {
  std::string home;
  std::string output;
  std::vector<BYTE> devmode;
  bool ready = false;

  Road() {
    char pattern[] = "/tmp/velq-print-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    home = pattern;
    setenv("VELQ_HOME", home.c_str(), 1);
    setenv("VELQ_TEMP_DIR", (home + "/tmp").c_str(), 1);
    output = home + "/job.ps";
    const std::u16string dir = FromUtf8(VELQ_DRIVER_DIR_A);
    if (!VelqInstallPrinter(kPrinter, kPrinter, dir.c_str(), u"Velq2t.DLL", nullptr, nullptr, nullptr, nullptr)) return;
    velq::graphics::SetDriverDirectory(dir.c_str());
    _MCB* mcb = velq::graphics::GetModelDataControlBlock(kPrinter, nullptr, nullptr);
    if (mcb == nullptr) return;
    std::vector<BYTE> image(reinterpret_cast<BYTE*>(mcb->lpDefaultDM),
                            reinterpret_cast<BYTE*>(mcb->lpDefaultDM) + mcb->iCompleteDevmodeSize);
    velq::print::JobSettings s;
    s.paper = "A4";
    velq::print::SettingsReport report;
    std::string why;
    ready = velq::print::BuildJobDevmode(mcb, s, reinterpret_cast<_CDEVMODE*>(image.data()), &devmode, &report, &why);
  }
  ~Road() {
    if (!home.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(home, ec);
    }
  }
};

inline Road& TheRoad() {
  static Road road;
  return road;
}

}  // namespace velq::bench
