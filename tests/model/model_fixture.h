// What the model layer's life-cycle and paper tests share: the paper-names module, a block of the
// rendering side built the way the hosts build it, a private registry for the locale, the
// rendering side's evaluator, and complete images to work on.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/devmode_lifecycle.h"
#include "model/evaluate.h"
#include "platform/kernel/module.h"
#include "platform/registry/registry.h"
#include "pscore/actions/evaluator.h"
#include "tests/support/mcb_builder.h"
#include "tests/support/scratch_dir.h"

namespace velq::model::test {

// The test module with the paper and paper-source names, loaded once as a data file.
inline HMODULE PaperNames() {
  static const HMODULE module =
      LoadLibraryExA(VELQ_TEST_MODULE_DIR "/VelqPaperNames.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  return module;
}

// A complete image of a block's layout, initially the block's default DEVMODE.
class Image {
 public:
  explicit Image(const _MCB* mcb)
      : size_(static_cast<size_t>(std::clamp<INT>(mcb->iCompleteDevmodeSize, 0, 0x10000))),
        words_((std::max(size_, sizeof(_CDEVMODE)) + 7) / 8, 0) {
    std::memcpy(words_.data(), mcb->lpDefaultDM, size_);
  }
  _CDEVMODE* get() { return reinterpret_cast<_CDEVMODE*>(words_.data()); }
  _CDEVMODE* operator->() { return get(); }
  BYTE* bytes() { return reinterpret_cast<BYTE*>(words_.data()); }
  size_t size() const { return size_; }
  INT Int(size_t offset) {
    INT v = 0;
    std::memcpy(&v, bytes() + offset, sizeof v);
    return v;
  }
  void SetInt(size_t offset, INT v) { std::memcpy(bytes() + offset, &v, sizeof v); }

 private:
  size_t size_;
  std::vector<uint64_t> words_;
};

inline void SetName(WCHAR (&field)[32], const std::u16string& name) {
  std::fill(std::begin(field), std::end(field), 0);
  std::copy_n(name.begin(), std::min<size_t>(name.size(), 32), field);
}

inline std::u16string Name(const WCHAR (&field)[32]) {
  return std::u16string(field, std::find(std::begin(field), std::end(field), 0));
}

class ModelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<velq::test::ScratchDir>("model");
    setenv("VELQ_REGISTRY_ROOT", (*scratch_ / "registry").c_str(), 1);
    BindEvaluateDependencies(pdlEvaluateDependencies);
    ASSERT_NE(PaperNames(), nullptr) << "the paper-names module is missing";
  }
  void TearDown() override {
    BindEvaluateDependencies(nullptr);
    unsetenv("VELQ_REGISTRY_ROOT");
  }
  static void SetCountry(const char16_t* country) { ASSERT_TRUE(WriteProfileStringW(u"Intl", u"iCountry", country)); }

  static velq::test::McbPtr Build(INT model = 0, const MODELDATA* md = nullptr) {
    velq::test::McbSpec spec;
    spec.modelIndex = model;
    spec.modelData = md;
    spec.langRes = PaperNames();
    return velq::test::BuildModelControlBlock(spec);
  }

  std::unique_ptr<velq::test::ScratchDir> scratch_;
};

}  // namespace velq::model::test
