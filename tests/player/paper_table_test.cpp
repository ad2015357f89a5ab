// The measurer table of the page-table tests against the real family-A driver: every paper,
// orientation and resolution of every family-A model, measured through an information context of
// an installed printer, gives the row the table holds, and the table holds no other row.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>

#include "graphics/driver_state.h"
#include "graphics/mcb_cache.h"
#include "platform/base/internal/text.h"
#include "platform/gdi/gdi.h"
#include "platform/spooler/spooler.h"
#include "tests/player/paper_metrics_table.h"
#include "tests/support/family_a_root.h"
#include "tests/support/scratch_dir.h"
#include "tools/print/job_settings.h"

namespace {

using velq::plat::FromUtf8;
using velq::test::PaperMetricsRow;

// Gives a row as the text of an initializer line of the table's array, indent and trailing comma
// included. The struct has no comparison operator, so the test compares rows through this text,
// and a failure prints lines in the form the rows file takes.
std::string RowText(const PaperMetricsRow& r) {
  std::ostringstream s;
  s << "    {" << r.paper << ", " << r.orientation << ", " << r.resolution << ", " << r.horzRes << ", " << r.vertRes
    << ", " << r.physWidth << ", " << r.physHeight << ", " << r.offsetX << ", " << r.offsetY << ", " << r.logPixelsX
    << ", " << r.logPixelsY << "},";
  return s.str();
}

class PaperTableTest : public velq::test::FamilyARootTest {
 protected:
  PaperTableTest() : FamilyARootTest("papertable") {}
};

TEST_F(PaperTableTest, EveryPaperOrientationAndResolutionMeasuresAsTheTableSays) {
  // The map orders rows by paper, then orientation, then resolution. The held rows are joined in
  // the order they stand in, so the table has to follow the same ascending order with each key
  // once.
  std::map<std::tuple<int, int, int>, PaperMetricsRow> measured;
  for (const char16_t* model : {u"TOVAR QN-410 PS", u"TOVAR QN-450 PS", u"TOVAR QN-490 PS"}) {
    SCOPED_TRACE(velq::plat::ToUtf8(model));
    ASSERT_TRUE(VelqInstallPrinter(model, model, FromUtf8(VELQ_DRIVER_DIR_A).c_str(), u"Velq2t.DLL", nullptr,
                                   nullptr, nullptr, nullptr));
    _MCB* mcb = velq::graphics::GetModelDataControlBlock(model, nullptr, nullptr);
    ASSERT_NE(mcb, nullptr);
    for (const std::string& paper : velq::print::PaperNames(mcb)) {
      for (const char* orientation : {"portrait", "landscape"}) {
        for (const char* resolution : {"0", "1"}) {
          // Each combination starts from a fresh copy of the model's default devmode,
          // iCompleteDevmodeSize bytes long, so no setting carries over from the one before.
          std::vector<BYTE> image(reinterpret_cast<BYTE*>(mcb->lpDefaultDM),
                                  reinterpret_cast<BYTE*>(mcb->lpDefaultDM) + mcb->iCompleteDevmodeSize);
          velq::print::JobSettings s;
          s.paper = paper;
          s.orientation = orientation;
          s.document.push_back({"iResolution", resolution});
          velq::print::SettingsReport report;
          std::string why;
          std::vector<BYTE> dm;
          ASSERT_TRUE(velq::print::BuildJobDevmode(mcb, s, reinterpret_cast<_CDEVMODE*>(image.data()), &dm, &report,
                                                   &why))
              << why;
          const auto* pub = reinterpret_cast<const DEVMODEW*>(dm.data());
          // The context is opened with the devmode just built, since the sizes depend on it. pub
          // points into dm, which therefore has to stay alive and unchanged until the row is
          // filled.
          HDC ic = CreateICW(u"winspool", model, nullptr, pub);
          ASSERT_NE(ic, nullptr) << paper << " " << orientation;
          // The three key values come from the finished devmode, not from the strings asked for:
          // resolution choice "1", for instance, is stored under the dmYResolution it led to.
          PaperMetricsRow r{pub->dmPaperSize, pub->dmOrientation, pub->dmYResolution,
                            GetDeviceCaps(ic, HORZRES),         GetDeviceCaps(ic, VERTRES),
                            GetDeviceCaps(ic, PHYSICALWIDTH),   GetDeviceCaps(ic, PHYSICALHEIGHT),
                            GetDeviceCaps(ic, PHYSICALOFFSETX), GetDeviceCaps(ic, PHYSICALOFFSETY),
                            GetDeviceCaps(ic, LOGPIXELSX),      GetDeviceCaps(ic, LOGPIXELSY)};
          DeleteDC(ic);
          const auto key = std::make_tuple(r.paper, r.orientation, r.resolution);
          // emplace leaves the first row in place when the key is already there, so a later model
          // is checked against that row and never overwrites it.
          const auto [it, fresh] = measured.emplace(key, r);
          if (!fresh) {
            EXPECT_EQ(RowText(it->second), RowText(r)) << "the models disagree on " << paper;
          }
        }
      }
    }
  }
  // Comparing all rows as one string catches a missing, surplus, repeated or misplaced row as well
  // as a wrong number.
  std::string expected, held;
  for (const auto& [key, row] : measured) expected += RowText(row) + "\n";
  for (const PaperMetricsRow& row : velq::test::kFamilyAPaperMetrics) held += RowText(row) + "\n";
  EXPECT_EQ(held, expected) << "the rows as the driver answers them:\n" << expected;
}

}  // namespace
