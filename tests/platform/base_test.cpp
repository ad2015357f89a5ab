/*
 * Pins down the base layer: the sizes and offsets of the platform types, the handle table, the
 * last error of each thread, and the UTF-8 and path helpers. The handle tests work on the one
 * table that HandleTable::Instance returns, so whatever they insert they also remove. A lookup
 * there needs both a live handle and a mask that includes the object's kind.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/base/devmode.h"
#include "platform/base/errors.h"
#include "platform/base/internal/handle_table.h"
#include "platform/base/internal/text.h"

using velq::plat::HandleKind;
using velq::plat::HandleTable;
using velq::plat::KindMask;

namespace {

struct Dummy : velq::plat::KernelObject {
  int value = 0;
};

TEST(BaseTypes, SizesThatLayoutsDependOn) {
  EXPECT_EQ(sizeof(BYTE), 1u);
  EXPECT_EQ(sizeof(WORD), 2u);
  EXPECT_EQ(sizeof(SHORT), 2u);
  EXPECT_EQ(sizeof(WCHAR), 2u);
  EXPECT_EQ(sizeof(BOOL), 4u);
  EXPECT_EQ(sizeof(INT), 4u);
  EXPECT_EQ(sizeof(LONG), 4u);
  EXPECT_EQ(sizeof(DWORD), 4u);
  EXPECT_EQ(sizeof(ULONG_PTR), 8u);
  EXPECT_EQ(sizeof(RECTL), 16u);
  EXPECT_EQ(sizeof(POINTL), 8u);
  EXPECT_EQ(sizeof(DEVMODEW), 220u);
  // The total size would not reveal fields that had traded places, so three offsets are fixed as
  // well.
  EXPECT_EQ(offsetof(DEVMODEW, dmFields), 72u);
  EXPECT_EQ(offsetof(DEVMODEW, dmFormName), 102u);
  EXPECT_EQ(offsetof(DEVMODEW, dmDisplayFrequency), 184u);
}

TEST(HandleTable, ValuesFitIn32BitsAreNeverBelow32AndCheckKind) {
  auto& t = HandleTable::Instance();
  auto obj = std::make_shared<Dummy>();
  obj->value = 7;
  HANDLE h = t.Insert(HandleKind::Module, obj);
  ASSERT_NE(h, nullptr);
  EXPECT_GE(reinterpret_cast<uintptr_t>(h), 32u);
  // Staying at or below 0x7FFFFFFF keeps a handle positive, and unchanged, when it passes through
  // a signed 32-bit integer.
  EXPECT_LE(reinterpret_cast<uintptr_t>(h), 0x7FFFFFFFu);
  EXPECT_EQ(t.Find<Dummy>(h, KindMask(HandleKind::Module))->value, 7);
  EXPECT_EQ(t.Lookup(h, KindMask(HandleKind::File)), nullptr);
  EXPECT_EQ(t.Lookup(h, KindMask(HandleKind::File, HandleKind::Module)), obj);
  EXPECT_EQ(t.Remove(h, KindMask(HandleKind::Event)), nullptr);  // wrong kind: stays
  EXPECT_EQ(t.Remove(h, KindMask(HandleKind::Module)), obj);
  EXPECT_EQ(t.Lookup(h, KindMask(HandleKind::Module)), nullptr);
  // A closed handle does not reach the object that takes its slot next.
  HANDLE again = nullptr;
  // The low 20 bits of a handle select its slot. Handles are inserted and removed at once until
  // one lands in the slot h had; the bits above must then differ, as in 0x100020 and 0x200020, so
  // the old value finds nothing.
  for (int i = 0; i < 20000 && again == nullptr; ++i) {
    HANDLE n = t.Insert(HandleKind::Module, std::make_shared<Dummy>());
    if ((reinterpret_cast<uintptr_t>(n) & 0xFFFFF) == (reinterpret_cast<uintptr_t>(h) & 0xFFFFF)) again = n;
    else t.Remove(n, KindMask(HandleKind::Module));
  }
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, h);
  EXPECT_EQ(t.Lookup(h, KindMask(HandleKind::Module)), nullptr);
  t.Remove(again, KindMask(HandleKind::Module));
}

TEST(HandleTable, ForeignValuesAreNotFound) {
  auto& t = HandleTable::Instance();
  // The values include some below the lowest handle, all ones in 32 and 64 bits, and 2^40, whose
  // low 32 bits are zero and would look like a null handle if the upper half were dropped.
  for (uintptr_t v : {uintptr_t{0}, uintptr_t{1}, uintptr_t{4}, uintptr_t{31}, uintptr_t{33},
                      uintptr_t{0xFFFFFFFF}, ~uintptr_t{0}, uintptr_t{1} << 40}) {
    EXPECT_EQ(t.KindOf(reinterpret_cast<HANDLE>(v)), 0u) << v;
  }
}

TEST(LastError, IsKeptPerThread) {
  SetLastError(ERROR_INVALID_PARAMETER);
  // Starts at a value that is not a success code, so the check fails if the thread never stores
  // its own.
  DWORD seen = 12345;
  std::thread th([&] {
    seen = GetLastError();
    SetLastError(ERROR_CANCELLED);
  });
  // The join has to come before seen is read, as the other thread writes it.
  th.join();
  EXPECT_EQ(seen, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Text, Utf8RoundTripAndPaths) {
  // One character for each UTF-8 length from 1 to 4 bytes; the last is a surrogate pair in UTF-16.
  std::u16string s = u"A\u00e9\u20ac\U0001F600";
  EXPECT_EQ(velq::plat::FromUtf8(velq::plat::ToUtf8(s)), s);
  EXPECT_EQ(velq::plat::NativePath(u"C:\\a\\b/c"), "C:/a/b/c");
  EXPECT_EQ(velq::plat::FromUtf8("\xff"), u"\uFFFD");
}

}  // namespace
