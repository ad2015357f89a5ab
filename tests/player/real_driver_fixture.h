// The player over the real family-A driver: the installed printer, a job DEVMODE with the player's
// mark as an application's job has it for the installed model, and the program run on a journal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/driver_state.h"
#include "graphics/mcb_cache.h"
#include "platform/base/internal/text.h"
#include "platform/kernel/process.h"
#include "platform/spooler/spooler.h"
#include "tests/support/family_a_root.h"
#include "tests/support/job_devmode.h"
#include "tests/support/journal_builder.h"
#include "tests/support/scratch_dir.h"
#include "tools/print/job_settings.h"

namespace velq::test {

using velq::plat::FromUtf8;

// The job's DEVMODE as an application's job has it, with the player's mark; in colour when asked,
// with the further document settings given.
inline std::vector<uint8_t> MarkedJobDevmode(const std::u16string& model, const char* paper, bool colour = false,
                                             const char* duplex = "",
                                             const std::vector<velq::print::Assignment>& settings = {}) {
  velq::print::JobSettings s;
  s.paper = paper;
  if (colour) s.document.push_back({"iColourModel", "1"});
  s.duplex = duplex;
  s.document.insert(s.document.end(), settings.begin(), settings.end());
  std::vector<BYTE> dm = ModelJobDevmode(model.c_str(), s);
  if (dm.size() < sizeof(DEVMODEW)) return {};
  auto* pub = reinterpret_cast<DEVMODEW*>(dm.data());
  if (colour) {
    pub->dmColor = DMCOLOR_COLOR;
    pub->dmFields |= DM_COLOR;
  }
  pub->dmFields |= 0x00600000u;
  pub->dmDisplayFlags = 0x205A5651u;
  pub->dmDisplayFrequency = 0x4C505344u;
  return std::vector<uint8_t>(dm.begin(), dm.end());
}

class PlayerRealDriverTest : public FamilyARootTest {
 protected:
  PlayerRealDriverTest() : FamilyARootTest("playerreal") {}
};

inline long RunPlayer(const std::string& arguments) {
  std::u16string line = FromUtf8(VELQ_DRIVER_DIR_A "/Velq2tQ.EXE " + arguments);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<long>(code);
}

}  // namespace velq::test
