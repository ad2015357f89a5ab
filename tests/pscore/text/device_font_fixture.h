// PDEVs with device fonts: the test font library as the model's font library, an installed-font
// database as the printer's "FontDataBase", and device font objects over the answers of the
// core's font queries.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/font_engine.h"
#include "platform/spooler/spooler.h"
#include "platform/registry/registry.h"
#include "pscore/text/device_font_record.h"
#include "pscore/text/device_fonts.h"
#include "pscore/text/font_queries.h"
#include "tests/pscore/fixtures/pdev_fixture.h"
#include "tests/support/device_font_writer.h"
#include "tests/support/scratch_dir.h"

namespace velq::pscore::test {

class DeviceFontTest : public PdevTest {
 protected:
  void TearDown() override {
    for (FONTOBJ* f : fonts) velq::plat::DeleteFontObject(f);
    fonts.clear();
    PdevTest::TearDown();
    if (library != nullptr) EngFreeModule(library);
    library = nullptr;
  }

  // The model names the test font library.
  void UseLibrary() {
    std::u16string path;
    for (char c : std::string(VELQ_TEST_MODULE_DIR "/VelqFontLib.DLL")) path.push_back(static_cast<char16_t>(c));
    library = EngLoadModule(path.data());
    ASSERT_NE(library, nullptr);
    mcb->hFontRes = static_cast<HMODULE>(library);
  }
  // The printer's "FontDataBase" names a file of these bytes.
  void UseDataBase(const velq::test::Bytes& db) {
    const std::string file = dir / ("fonts" + std::to_string(++files) + ".db");
    ASSERT_TRUE(velq::test::WriteBinaryFile(file, db));
    std::u16string wide;
    for (char c : file) wide.push_back(static_cast<char16_t>(c));
    WCHAR name[] = u"FontDataBase";
    ASSERT_EQ(SetPrinterDataW(printer->handle(), name, REG_SZ, reinterpret_cast<LPBYTE>(wide.data()),
                              static_cast<DWORD>((wide.size() + 1) * 2)),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  static velq::test::Bytes Record(const std::string& name, int units) {
    return velq::test::BuildDeviceFontRecord(velq::test::UrwFontSpec(name, units));
  }

  // A device font object of font iFace of the PDEV with a notional-to-device scale.
  FONTOBJ* DeviceFontObject(PDEV* pdev, ULONG iFace, FLOATL scale) {
    ULONG_PTR id = 0;
    IFIMETRICS* ifi = pdlQueryFont(reinterpret_cast<DHPDEV>(pdev), 0, iFace, &id);
    if (ifi == nullptr) {
      ADD_FAILURE() << "no font " << iFace;
      return nullptr;
    }
    FONTOBJ* pfo = velq::plat::CreateDeviceFontObject(iFace, ifi, CoreState().lpDefaultGlyphSet,
                                                      XFORML{scale, 0, 0, scale, 0, 0});
    fonts.push_back(pfo);
    return pfo;
  }
  // A device font object under a number the PDEV does not have, with the metrics of font 1.
  FONTOBJ* OutsideFontObject(PDEV* pdev, ULONG iFace) {
    FONTOBJ* pfo = velq::plat::CreateDeviceFontObject(iFace, DeviceFontOf(pdev, 1)->lpIfi,
                                                      CoreState().lpDefaultGlyphSet, XFORML{1, 0, 0, 1, 0, 0});
    fonts.push_back(pfo);
    return pfo;
  }
  // The face's name in the PDEV's list.
  static std::string NameOf(PDEV* pdev, ULONG iFace) {
    const DeviceFont* font = DeviceFontOf(pdev, iFace);
    return font != nullptr ? std::string(font->szName) : std::string("<none>");
  }

  velq::test::ScratchDir dir{"devfonts"};
  int files = 0;
  HANDLE library = nullptr;
  std::vector<FONTOBJ*> fonts;
};

}  // namespace velq::pscore::test
