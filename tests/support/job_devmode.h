// The DEVMODE of a job of a model as the print command builds it from its settings: the model's
// default DEVMODE with the settings merged in.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/mcb_cache.h"
#include "tools/print/job_settings.h"

namespace velq::test {

inline std::vector<BYTE> ModelJobDevmode(const char16_t* model, const print::JobSettings& settings) {
  _MCB* mcb = graphics::GetModelDataControlBlock(model, nullptr, nullptr);
  EXPECT_NE(mcb, nullptr);
  if (mcb == nullptr) return {};
  std::vector<BYTE> image(reinterpret_cast<BYTE*>(mcb->lpDefaultDM),
                          reinterpret_cast<BYTE*>(mcb->lpDefaultDM) + mcb->iCompleteDevmodeSize);
  print::SettingsReport report;
  std::string why;
  std::vector<BYTE> dm;
  EXPECT_TRUE(print::BuildJobDevmode(mcb, settings, reinterpret_cast<_CDEVMODE*>(image.data()), &dm, &report, &why))
      << why;
  return dm;
}

}  // namespace velq::test
