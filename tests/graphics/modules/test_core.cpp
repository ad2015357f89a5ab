// GfxTestCore.DLL: a PostScript core stand-in whose table fills the slots a test asks for and
// records every call (tests/graphics/modules/test_cores.h).
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "model/mcb.h"
#include "platform/engine/ddi_enable.h"
#include "platform/engine/ddi_objects.h"
#include "platform/kernel/memory.h"
#include "pscore/actions/evaluator.h"
#include "pscore/pdev/functable.h"
#include "tests/graphics/modules/test_cores.h"

// The C linkage keeps the exported name unmangled, so a test can look it up as kTestCoreLogExport.
// The log it returns is the live one that the slots write to, and the pointer is good only while
// the library stays loaded.
extern "C" __attribute__((visibility("default"))) velq::test::CoreLog* TestCoreLog();

namespace {

using velq::test::CoreLog;

// Static storage starts at zero, so the log begins empty and the BOOL slots succeed until a test
// sets resultFalse.
CoreLog gLog;
// The one table that every PDEV points to. Filling it again also changes the slots of PDEVs that
// already exist.
COREFUNCTABLE gTable;

// Overloads that find the PDEV from a slot's first argument, either through the surface or
// directly. A null surface gives a null PDEV, which Record accepts.
void* PdevOfFirst(SURFOBJ* pso) { return pso != nullptr ? static_cast<void*>(pso->dhpdev) : nullptr; }
void* PdevOfFirst(DHPDEV dhpdev) { return dhpdev; }

template <typename T>
uintptr_t ToArg(T v) {
  // Pointers and integers need different casts, and the branch not taken is discarded at compile
  // time, so one template serves every argument type.
  if constexpr (std::is_pointer_v<T>)
    return reinterpret_cast<uintptr_t>(v);
  else
    return static_cast<uintptr_t>(v);
}

// Appends one call to the log. The PDEV may be null, but otherwise it must still be allocated and
// start with the shared header, because psoCurrent is read from it here.
void Record(int slot, void* pdev, uintptr_t arg) {
  void* current = nullptr;
  if (pdev != nullptr) current = static_cast<PDEVHEADER*>(pdev)->psoCurrent;
  // Calls beyond the 512 entries are dropped and the count stays at 512.
  if (gLog.count < static_cast<int>(sizeof(gLog.calls) / sizeof(gLog.calls[0])))
    gLog.calls[gLog.count++] = {slot, pdev, current, arg};
}

template <typename R>
R Answer() {
  // The choice goes by type, so only BOOL results follow resultFalse. A pointer result is the
  // fixed value 0x1000, which is non-null but must never be dereferenced, and any other type
  // answers 1.
  if constexpr (std::is_same_v<R, BOOL>)
    return gLog.resultFalse ? FALSE : TRUE;
  else if constexpr (std::is_pointer_v<R>)
    return reinterpret_cast<R>(uintptr_t{0x1000});
  else
    return R{1};
}

// A recording slot: the PDEV from the first argument, the second argument as the detail.
template <int Slot, typename R, typename First, typename Second, typename... Rest>
R Rec(First first, Second second, Rest...) {
  Record(Slot, PdevOfFirst(first), ToArg(second));
  // A void slot has nothing to answer, and Answer could not be instantiated for void.
  if constexpr (!std::is_void_v<R>) return Answer<R>();
}
template <int Slot, typename R, typename First>
R Rec1(First first) {
  // With no second argument to log, the detail is 0.
  Record(Slot, PdevOfFirst(first), 0);
  if constexpr (!std::is_void_v<R>) return Answer<R>();
}

// DrvRealizeBrush: the PDEV is the target surface's.
BOOL RealizeBrush(BRUSHOBJ*, SURFOBJ* psoTarget, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG iHatch) {
  // Rec does not fit this slot, as it would look for the PDEV in the first argument, which is a
  // brush here. The hatch index is logged as the detail.
  Record(CORE_SLOT_REALIZEBRUSH, PdevOfFirst(psoTarget), iHatch);
  return Answer<BOOL>();
}

// A PDEV: the shared header, then the block's settings.
DHPDEV EnablePDEV(_MCB* mcb, DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV, LPWSTR,
                  HANDLE hPrinter) {
  // Rounds the header size up to a multiple of 16, so the settings behind it start aligned; a
  // header of 100 bytes would put them at 112.
  const size_t offset = (sizeof(PDEVHEADER) + 15) & ~size_t{15};
  // GPTR gives zeroed memory, so psoCurrent and the other fields not set below start as null or 0.
  // Header and settings share one allocation and are freed together.
  auto* pdev = static_cast<PDEVHEADER*>(GlobalAlloc(GPTR, offset + static_cast<size_t>(mcb->iCompleteDevmodeSize)));
  pdev->dwSignature = PDEV_SIGNATURE;
  pdev->lpMCB = mcb;
  pdev->lpFuncTable = &gTable;
  pdev->iDevmodeOffset = static_cast<INT>(offset);
  pdev->iDevmodeSize = mcb->iCompleteDevmodeSize;
  pdev->hPrinter = hPrinter;
  pdev->lpDevmode = reinterpret_cast<_CDEVMODE*>(reinterpret_cast<BYTE*>(pdev) + offset);
  // The settings always come from the block's defaults; the DEVMODE passed in is not looked at.
  std::memcpy(pdev->lpDevmode, mcb->lpDefaultDM, static_cast<size_t>(mcb->iCompleteDevmodeSize));
  // Recorded last, because Record reads the header. The detail is the block, which lets a test see
  // which model the PDEV was made for.
  Record(CORE_SLOT_ENABLEPDEV, pdev, reinterpret_cast<uintptr_t>(mcb));
  return reinterpret_cast<DHPDEV>(pdev);
}

void DisablePDEV(DHPDEV dhpdev) {
  // Has to come before the free, since Record still reads psoCurrent from the PDEV.
  Record(CORE_SLOT_DISABLEPDEV, dhpdev, 0);
  auto* pdev = reinterpret_cast<PDEVHEADER*>(dhpdev);
  pdev->dwSignature = 0;
  GlobalFree(pdev);
}

// Answers 0 whatever resultFalse says, as it does not go through Answer.
INT CheckJobFinish(void* pdev) {
  Record(CORE_SLOT_CHECKJOBFINISH, pdev, 0);
  return 0;
}

// This slot takes no arguments, so there is no PDEV to log.
void DisableDriverSlot() { Record(51, nullptr, 0); }

// Erases the function's type for the table. A caller casts back to the slot's real signature, so
// the types listed in SlotFunction have to agree with it.
template <typename F>
PFN P(F f) {
  return reinterpret_cast<PFN>(f);
}

// Gives the function for a slot number. The number in each template repeats its case label and is
// what ends up in the log, so the two must be kept the same.
PFN SlotFunction(int slot) {
  using D = DHPDEV;
  using S = SURFOBJ*;
  using V = void*;
  switch (slot) {
    case 0:
      return P(&EnablePDEV);
    case 1:
      return P(&Rec<1, BOOL, D, D>);
    case 2:
      return P(&Rec<2, void, D, HDEV>);
    case 3:
      return P(&DisablePDEV);
    case 4:
      return P(&Rec1<4, HSURF, D>);
    case 5:
      return P(&Rec1<5, void, D>);
    case 6:
      return P(&Rec<6, BOOL, S, V, V, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX>);
    case 7:
      return P(&Rec<7, V, D, ULONG_PTR, ULONG, ULONG_PTR*>);
    case 8:
      return P(&Rec<8, V, D, ULONG_PTR, ULONG, ULONG, ULONG_PTR*>);
    case 9:
      return P(&Rec<9, LONG, D, V, ULONG, HGLYPH, V, PVOID, ULONG>);
    case 10:
      return P(&Rec<10, ULONG, D, V>);
    case 11:
      return P(&Rec<11, BOOL, D, V, ULONG, HGLYPH*, PVOID, ULONG>);
    case 12:
      return P(&Rec<12, BOOL, S, LPWSTR, DWORD>);
    case 13:
      return P(&Rec1<13, BOOL, S>);
    case 14:
      return P(&Rec1<14, BOOL, S>);
    case 15:
      return P(&Rec<15, BOOL, S, FLONG>);
    case 16:
      return P(&Rec<16, BOOL, S, POINTL*>);
    case 17:
      return P(&Rec<17, BOOL, S, POINTL*>);
    case 18:
      return P(&Rec<18, ULONG, S, ULONG, ULONG, PVOID, ULONG, PVOID>);
    case 19:
      return P(&Rec<19, ULONG, S, ULONG, CLIPOBJ*, RECTL*, ULONG, PVOID>);
    case 20:
      return P(&RealizeBrush);
    case 21:
      return P(&Rec<21, ULONG, D, ULONG, ULONG, ULONG*>);
    case 22:
      return P(&Rec<22, BOOL, S, S, S, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*, POINTL*, ROP4>);
    case 23:
      return P(&Rec<23, BOOL, S, S, S, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*, POINTL*, ULONG>);
    case 24:
      return P(&Rec<24, BOOL, S, S, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*>);
    case 25:
      return P(&Rec<25, BOOL, S, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX>);
    case 26:
      return P(&Rec<26, BOOL, S, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX>);
    case 27:
      return P(&Rec<27, BOOL, S, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG>);
    case 28:
      return P(&Rec<28, BOOL, S, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*, MIX, FLONG>);
    case 29:
      // This is the real evaluator, so it computes its result and leaves no entry in the log.
      return P(&pdlEvaluateDependencies);
    case 30:
      return P(&Rec<30, ULONG, S, V, ULONG, ULONG, PVOID, ULONG, PVOID>);
    case 31:
      return P(&Rec<31, BOOL, D, LPWSTR>);
    case 49:
      return P(&CheckJobFinish);
    case 50:
      return P(&Rec<50, BOOL, S, S, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, V>);
    case 51:
      return P(&DisableDriverSlot);
    case 52:
      return P(&Rec<52, BOOL, S, CLIPOBJ*, XLATEOBJ*, V, ULONG, PVOID, ULONG, RECTL*, POINTL*, ULONG>);
    case 53:
      return P(&Rec<53, BOOL, D, HANDLE, S, BYTE*>);
    case 54:
      return P(&Rec<54, HANDLE, D, V, PVOID, ULONG, PVOID, ULONG, PVOID, ULONG, DWORD>);
    case 55:
      return P(&Rec<55, BOOL, D, HANDLE>);
    case 56:
      return P(
          &Rec<56, BOOL, S, S, S, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, POINTFIX*, RECTL*, POINTL*, ULONG>);
    case 57:
      return P(&Rec<57, BOOL, S, XLATEOBJ*, XFORMOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID>);
    case 58:
      return P(&Rec<58, ULONG, S, V>);
    case 59:
      return P(&Rec<59, BOOL, S, S, S, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*, POINTL*, ULONG,
                    BRUSHOBJ*, DWORD>);
    case 60:
      return P(&Rec<60, BOOL, S, S, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, ULONG, ULONG>);
    default:
      // Slots 32 to 48 and those above 60 stay null even when the list names them, and so look
      // unfilled to the caller.
      return nullptr;
  }
}

// The slots named by "a-b,c,...".
void FillSlots(const char* spec) {
  // Emptied first, so that no slot of an earlier list survives a new one.
  for (PFN& p : gTable.apfnSlots) p = nullptr;
  std::string s = spec;
  size_t at = 0;
  // With "0-30,49" the first item gives the range 0 to 30 and the search goes on at position 5,
  // where 49 has no dash and is a range of one. An empty list fills nothing.
  while (at < s.size()) {
    size_t end = s.find(',', at);
    if (end == std::string::npos) end = s.size();
    const std::string item = s.substr(at, end - at);
    const size_t dash = item.find('-');
    const int lo = std::atoi(item.substr(0, dash).c_str());
    const int hi = dash == std::string::npos ? lo : std::atoi(item.substr(dash + 1).c_str());
    // The bounds keep a number outside the table from writing past the array.
    for (int slot = lo; slot <= hi && slot < CORE_FUNC_SLOT_COUNT; ++slot)
      if (slot >= 0) gTable.apfnSlots[slot] = SlotFunction(slot);
    at = end + 1;
  }
}

}  // namespace

// Reads the variable afresh at each call, so a test can change the slots by setting it before the
// core is bound again.
COREFUNCTABLE* GetFuncTable(HMODULE) {
  const char* spec = std::getenv("VELQ_TEST_CORE_SLOTS");
  FillSlots(spec != nullptr ? spec : "0-30,49");
  // Logged under 99, a number that no slot function records, so tests can count how often the core
  // was bound.
  Record(velq::test::kGetFuncTableCall, nullptr, 0);
  return &gTable;
}

velq::test::CoreLog* TestCoreLog() { return &gLog; }
