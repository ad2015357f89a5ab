// PDEVs of the PostScript core made through its function table on a printer of the layer's
// spooler (with a capture sink), a model control block from the test builder, and the pool
// accounting that shows what a PDEV leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/devmode.h"
#include "model/fieldtable.h"
#include "pscore/functable.h"
#include "pscore/pdev.h"
#include "pscore/pool/core_pool.h"
#include "pscore/writer.h"
#include "tests/pscore/output_fixture.h"
#include "tests/support/mcb_builder.h"

namespace velq::pscore::test {

// Bytes of the module pool that allocations hold (committed bytes less markers and free blocks).
inline size_t PoolBytesInUse() {
  auto& pool = CoreHeapPool();
  size_t total = 0;
  for (const auto& r : pool.Regions()) total += r.length - 2 * CorePool::kTagSize;
  for (const auto& f : pool.FreeBlocks()) total -= f.size;
  return total;
}

// Writes a value into a field of a settings image laid out like the model's (no add-on parts).
inline void StoreField(void* image, const velq::model::FieldInfo* f, INT value) {
  ASSERT_NE(f, nullptr);
  BYTE* p = static_cast<BYTE*>(image) + f->offset;
  if (f->width == 2) {
    SHORT v = static_cast<SHORT>(value);
    std::memcpy(p, &v, 2);
  } else {
    std::memcpy(p, &value, 4);
  }
}
inline void StoreSetting(void* image, INT id, INT value) { StoreField(image, velq::model::kLayout.FindSetting(id), value); }
inline void StoreNamed(void* image, const char* name, INT value) { StoreField(image, velq::model::kLayout.Find(name), value); }
inline INT ReadNamed(const void* image, const char* name) {
  const auto* f = velq::model::kLayout.Find(name);
  INT v = 0;
  if (f != nullptr) std::memcpy(&v, static_cast<const BYTE*>(image) + f->offset, 4);
  return v;
}
inline INT FieldOffset(const char* name) { return velq::model::kLayout.Find(name)->offset; }

inline PFN_PDLENABLEPDEV EnableSlot(const COREFUNCTABLE* t) {
  return reinterpret_cast<PFN_PDLENABLEPDEV>(t->apfnSlots[CORE_SLOT_ENABLEPDEV]);
}
inline PFN_PDLDISABLEPDEV DisableSlot(const COREFUNCTABLE* t) {
  return reinterpret_cast<PFN_PDLDISABLEPDEV>(t->apfnSlots[CORE_SLOT_DISABLEPDEV]);
}

class PdevTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table = GetFuncTable(nullptr);
    ASSERT_NE(table, nullptr);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("pdev-") + info->test_suite_name() + "-" + info->name();
    for (char& c : name) {
      if (c == '/') c = '-';
    }
    printer = std::make_unique<CapturePrinter>(name);
    UseModel(velq::test::McbSpec{});
    baseline = PoolBytesInUse();
  }
  void TearDown() override {
    for (DHPDEV p : live) DisableSlot(table)(p);
    live.clear();
    std::string problem;
    EXPECT_TRUE(CoreHeapPool().Check(&problem)) << problem;
    EXPECT_EQ(PoolBytesInUse(), baseline) << "PDEVs left pool blocks behind";
    printer.reset();
  }

  void UseModel(const velq::test::McbSpec& spec) {
    mcb = velq::test::BuildModelControlBlock(spec);
    ASSERT_NE(mcb, nullptr);
  }
  void UseModel(const MODELDATA* md) {
    velq::test::McbSpec spec;
    spec.modelData = md;
    UseModel(spec);
  }

  // The block's default settings, to change and hand in as the caller's DEVMODE.
  std::vector<BYTE> DefaultImage() const {
    const BYTE* d = reinterpret_cast<const BYTE*>(mcb->lpDefaultDM);
    return std::vector<BYTE>(d, d + mcb->iCompleteDevmodeSize);
  }
  static DEVMODEW* AsDevmode(std::vector<BYTE>& image) { return reinterpret_cast<DEVMODEW*>(image.data()); }

  PDEV* Enable(DEVMODEW* devmode = nullptr, GDIINFO* gdi = nullptr, DEVINFO* dev = nullptr, ULONG cjGdi = sizeof(GDIINFO),
               ULONG cjDev = sizeof(DEVINFO)) {
    GDIINFO g{};
    DEVINFO d{};
    DHPDEV p = EnableSlot(table)(mcb.get(), devmode, nullptr, 0, nullptr, cjGdi,
                                 reinterpret_cast<ULONG*>(gdi != nullptr ? gdi : &g), cjDev, dev != nullptr ? dev : &d,
                                 nullptr, nullptr, printer->handle());
    if (p != nullptr) live.push_back(p);
    return PdevOf(p);
  }
  void Disable(PDEV* pdev) {
    for (size_t i = 0; i < live.size(); ++i) {
      if (PdevOf(live[i]) == pdev) live.erase(live.begin() + static_cast<long>(i));
    }
    DisableSlot(table)(reinterpret_cast<DHPDEV>(pdev));
  }
  // What the job received so far (the PDEV's output flushed first).
  std::string Output(PDEV* pdev) {
    FlushOutput(pdev->out);
    return printer->Stream();
  }

  COREFUNCTABLE* table = nullptr;
  std::unique_ptr<CapturePrinter> printer;
  velq::test::McbPtr mcb;
  std::vector<DHPDEV> live;
  size_t baseline = 0;
};

}  // namespace velq::pscore::test
