// Hostile DEVMODEs through validation and merge, after the platform's certification run that
// feeds a driver good and bad DEVMODEs: many thousands of mutated inputs (a fixed seed; the count
// can be raised with VELQ_DEVMODE_CORRUPTIONS). Nothing may read outside an input (each lies in a
// buffer of exactly its declared size, so the sanitizer build reports any such read), and every
// merge result is valid for its block.
#include "tests/support/devmode_corruptor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "model/devmode_validate.h"
#include "tests/model/model_fixture.h"

namespace {

using velq::model::test::Image;
using velq::model::test::ModelFixture;
using velq::test::DevmodeBuffer;
using velq::test::DevmodeCorruptor;

int Count() {
  const char* text = std::getenv("VELQ_DEVMODE_CORRUPTIONS");
  const int n = text != nullptr ? std::atoi(text) : 0;
  return n > 0 ? n : 10000;
}

class Corruptor : public ModelFixture {
 protected:
  // Mutations of the stored DEVMODE of a block, with a few valid options changed so that a
  // take-over of the private part shows.
  static std::vector<BYTE> Seed(const _MCB* mcb) {
    Image good(mcb);
    good->iStaple = 2;
    good->iMultiImage = 3;
    good->dm.dmFields |= DM_FORMNAME;
    return std::vector<BYTE>(good.bytes(), good.bytes() + mcb->iOffsetPS);
  }

  void Run(const _MCB* constMcb, uint32_t seed) {
    _MCB* mcb = const_cast<_MCB*>(constMcb);
    const DWORD complete = static_cast<DWORD>(mcb->iCompleteDevmodeSize);
    DevmodeCorruptor corruptor(seed, Seed(mcb));
    Image chained(mcb);
    int validInputs = 0, takenOver = 0;
    const int count = Count();
    for (int i = 0; i < count; ++i) {
      const DevmodeBuffer in = corruptor.Next();
      // The input itself, with its own size.
      if (IsValidDevmode(mcb, reinterpret_cast<const _CDEVMODE*>(in.bytes()), static_cast<DWORD>(in.size())))
        ++validInputs;
      // Into the default, and into the result of the merges before.
      Image out(mcb);
      ModelMergeEnvironment(mcb, out.get(), in.get());
      ASSERT_TRUE(IsValidDevmode(mcb, out.get(), complete)) << "input " << i << ": " << corruptor.Describe();
      if (out->iMultiImage == 3 || out->iStaple == 2) ++takenOver;
      ModelMergeEnvironment(mcb, chained.get(), in.get());
      ASSERT_TRUE(IsValidDevmode(mcb, chained.get(), complete))
          << "chained input " << i << ": " << corruptor.Describe();
    }
    // The run saw inputs of every kind: valid ones, private parts taken over, and rejected ones.
    EXPECT_GT(validInputs, 0);
    EXPECT_LT(validInputs, count);
    EXPECT_GT(takenOver, 0);
    EXPECT_LT(takenOver, count);
  }
};

TEST_F(Corruptor, MergedDevmodesAreAlwaysValid) {
  const velq::test::McbPtr mcb = Build(1);
  ASSERT_NE(mcb, nullptr);
  Run(mcb.get(), 20260105u);
}

TEST_F(Corruptor, MergedDevmodesAreValidWithAddOnParts) {
  std::vector<BYTE> doc(40, 0), prt(12, 0x11), state(24, 0x22);
  doc[0] = 1;
  ADDONFUNCTABLE table{};
  table.iAddOnId = ADDON_ID_WATERMARK;
  table.cbDocPart = 40;
  table.cbPrinterPart = 12;
  table.cbStatePart = 24;
  table.lpDocDefaults = doc.data();
  table.lpPrinterDefaults = prt.data();
  table.lpStateDefaults = state.data();
  velq::test::McbSpec spec;
  spec.langRes = velq::model::test::PaperNames();
  spec.addOnTables[20] = &table;
  const velq::test::McbPtr mcb = velq::test::BuildModelControlBlock(spec);
  ASSERT_NE(mcb, nullptr);
  Run(mcb.get(), 77u);
}

// Whole images of random bytes through validation and the conversions: nothing reads outside the
// image, and the repair makes each one valid.
TEST_F(Corruptor, RandomImagesThroughValidationAndConversion) {
  const velq::test::McbPtr mcb = Build();
  ASSERT_NE(mcb, nullptr);
  std::mt19937 random(4252u);
  const int count = Count() / 10;
  for (int i = 0; i < count; ++i) {
    Image dm(mcb.get());
    const int flips = i % 2 ? 4252 : 64;  // wholly random, or the default with random words
    for (int k = 0; k < flips / 4; ++k) {
      const size_t offset = (random() % (dm.size() / 4)) * 4;
      dm.SetInt(offset, static_cast<INT>(random()));
    }
    IsValidDevmode(mcb.get(), dm.get(), static_cast<DWORD>(dm.size()));
    switch (i % 3) {
      case 0:
        ModelValidateEnvironment(mcb.get(), dm.get());
        break;
      case 1:
        ModelDMtoUICB(mcb.get(), dm.get());
        break;
      default:
        ModelUICBtoDM(mcb.get(), dm.get());
        break;
    }
    SanitizeDevmode(mcb.get(), dm.get());
    dm->iDevModeCheck2 = CDM_CHECK2;
    ASSERT_TRUE(IsValidDevmode(mcb.get(), dm.get(), static_cast<DWORD>(dm.size()))) << "image " << i;
  }
}

}  // namespace
