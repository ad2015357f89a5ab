// Action lists run on PDEVs of the core: a PDEV whose job has chosen settings, the output of one
// run, operand records written as constants, and a module of test PostScript resources in the
// language-resource slot of the control block.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/engine.h"
#include "pscore/action_list.h"
#include "pscore/action_list_format.h"
#include "tests/pscore/pdev_fixture.h"

namespace velq::pscore::test {

constexpr ACTIONTEXT Text(const char* text, DWORD flags = 0) {
  return ACTIONTEXT{0, text, 0, static_cast<DWORD>(std::char_traits<char>::length(text)), flags};
}
constexpr ACTIONTEXT Resource(INT id, DWORD flags = 0) { return ACTIONTEXT{0, nullptr, id, 0, flags}; }
constexpr ACTIONTEXT Numbered(DWORD number, DWORD flags = 0) { return ACTIONTEXT{0, nullptr, 0, number, flags}; }
constexpr ACTIONTEXT TableEnd(const char* text = nullptr) {
  return ACTIONTEXT{ACTIONTEXT_TABLE_END, text,
                    0, text != nullptr ? static_cast<DWORD>(std::char_traits<char>::length(text)) : 0u, 0};
}

using Choices = std::initializer_list<std::pair<INT, INT>>;

class ActionTest : public PdevTest {
 protected:
  void SetUp() override {
    PdevTest::SetUp();
    std::u16string path = u"" VELQ_TEST_MODULE_DIR "/PSACTIONRES.DLL";
    resources = EngLoadModule(path.data());
    ASSERT_NE(resources, nullptr);
    mcb->hLangRes = static_cast<HMODULE>(resources);
  }
  void TearDown() override {
    PdevTest::TearDown();
    EngFreeModule(resources);
  }
  void Rebuild(const velq::test::McbSpec& spec) {
    UseModel(spec);
    mcb->hLangRes = static_cast<HMODULE>(resources);
  }
  void Rebuild(const MODELDATA* md) {
    velq::test::McbSpec spec;
    spec.modelData = md;
    Rebuild(spec);
  }

  // A PDEV whose job has these settings (taken over from the caller's DEVMODE).
  PDEV* Make(Choices settings = {}) {
    std::vector<BYTE> image = DefaultImage();
    for (const auto& [id, value] : settings) StoreSetting(image.data(), id, value);
    PDEV* pdev = Enable(AsDevmode(image));
    EXPECT_NE(pdev, nullptr);
    return pdev;
  }
  // What one run of the list on the job copy writes.
  std::string Run(PDEV* pdev, const ACTIONENTRY* list, BOOL* result = nullptr) {
    const size_t before = Output(pdev).size();
    BOOL ok = RunActionList(pdev, list, JobCopy(pdev), &pdev->header.PaperGeometry);
    if (result != nullptr) *result = ok;
    return Output(pdev).substr(before);
  }
  std::string Written(PDEV* pdev, size_t from) { return Output(pdev).substr(from); }

  HANDLE resources = nullptr;
};

}  // namespace velq::pscore::test
