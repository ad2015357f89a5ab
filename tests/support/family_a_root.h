// A test of the real family-A driver with its own spool root and registry under a scratch folder:
// printers it installs and the settings they keep go there, and the driver comes from the build's
// family-A driver folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "graphics/driver_state.h"
#include "platform/base/internal/text.h"
#include "tests/support/scratch_dir.h"

namespace velq::test {

class FamilyARootTest : public ::testing::Test {
 protected:
  explicit FamilyARootTest(const char* scratchName) : scratchName_(scratchName) {}
  void SetUp() override {
    scratch_ = std::make_unique<ScratchDir>(scratchName_);
    setenv("VELQ_SPOOL_ROOT", (*scratch_ / "spool").c_str(), 1);
    setenv("VELQ_REGISTRY_ROOT", (*scratch_ / "registry").c_str(), 1);
    ASSERT_TRUE(velq::graphics::SetDriverDirectory(velq::plat::FromUtf8(VELQ_DRIVER_DIR_A).c_str()));
  }
  void TearDown() override {
    unsetenv("VELQ_SPOOL_ROOT");
    unsetenv("VELQ_REGISTRY_ROOT");
  }
  std::unique_ptr<ScratchDir> scratch_;

 private:
  const char* scratchName_;
};

}  // namespace velq::test
