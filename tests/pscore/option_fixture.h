// A job copy of a model's settings with its control block, and made-up model records for the
// option-access tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/devmode.h"
#include "model/modeldata.h"
#include "model/psl2data.h"
#include "pscore/option_access.h"
#include "tests/support/mcb_builder.h"

namespace velq::pscore::test {

// A model like model 0 with a PostScript record of its own. Instances live for the process (the
// core keeps its value-map answers per model record), one per tag.
struct SyntheticModel {
  PSL2DATA psl2;
  MODELDATA md;
};
template <int Tag>
SyntheticModel& Synthetic() {
  static SyntheticModel m = [] {
    SyntheticModel s{PSL2Data, *DeviceNameTable[0].lpModelData};
    return s;
  }();
  m.md.lpPSL2Data = &m.psl2;
  return m;
}

class OptionTest : public ::testing::Test {
 protected:
  void SetUp() override { Use(nullptr); }

  // A fresh job copy of the model's default settings (model 0 when md is NULL).
  void Use(const MODELDATA* md) {
    velq::test::McbSpec spec;
    spec.modelData = md;
    mcb = velq::test::BuildModelControlBlock(spec);
    ASSERT_NE(mcb, nullptr);
    size_t size = static_cast<size_t>(mcb->iCompleteDevmodeSize);
    storage.assign((size + 7) / 8, 0);
    std::memcpy(storage.data(), mcb->lpDefaultDM, size);
    s = CoreSettings{mcb.get(), Image()};
  }
  _CDEVMODE* Image() { return reinterpret_cast<_CDEVMODE*>(storage.data()); }
  BYTE* Bytes() { return reinterpret_cast<BYTE*>(storage.data()); }

  // Stores a value in a field, found by the field table (not through the code under test).
  void Store(const velq::model::FieldInfo* f, INT value) {
    ASSERT_NE(f, nullptr);
    if (f->width == 2) {
      SHORT v = static_cast<SHORT>(value);
      std::memcpy(Bytes() + f->offset, &v, 2);
    } else {
      std::memcpy(Bytes() + f->offset, &value, 4);
    }
  }
  void StoreSetting(INT id, INT value) { Store(velq::model::kLayout.FindSetting(id), value); }
  void StoreField(const char* name, INT value) { Store(velq::model::kLayout.Find(name), value); }
  INT Field(const char* name) {
    const auto* f = velq::model::kLayout.Find(name);
    INT v = 0;
    std::memcpy(&v, Bytes() + f->offset, 4);
    return v;
  }

  velq::test::McbPtr mcb;
  std::vector<uint64_t> storage;
  CoreSettings s{};
};

}  // namespace velq::pscore::test
