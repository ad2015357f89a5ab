// Jobs for the real family-A driver: the job DEVMODE an application's job has for the installed
// model, with the player's mark.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/mcb_cache.h"
#include "tools/print/job_settings.h"

namespace velq::test {

inline std::vector<uint8_t> MarkedJobDevmode(const std::u16string& model, const char* paper) {
  _MCB* mcb = velq::graphics::GetModelDataControlBlock(model.c_str(), nullptr, nullptr);
  EXPECT_NE(mcb, nullptr);
  if (mcb == nullptr) return {};
  std::vector<BYTE> image(reinterpret_cast<BYTE*>(mcb->lpDefaultDM),
                          reinterpret_cast<BYTE*>(mcb->lpDefaultDM) + mcb->iCompleteDevmodeSize);
  velq::print::JobSettings s;
  s.paper = paper;
  velq::print::SettingsReport report;
  std::string why;
  std::vector<BYTE> dm;
  EXPECT_TRUE(velq::print::BuildJobDevmode(mcb, s, reinterpret_cast<_CDEVMODE*>(image.data()), &dm, &report, &why))
      << why;
  if (dm.size() < sizeof(DEVMODEW)) return {};
  auto* pub = reinterpret_cast<DEVMODEW*>(dm.data());
  pub->dmFields |= 0x00600000u;
  pub->dmDisplayFlags = 0x205A5651u;
  pub->dmDisplayFrequency = 0x4C505344u;
  return std::vector<uint8_t>(dm.begin(), dm.end());
}

}  // namespace velq::test
