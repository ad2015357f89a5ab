// The hooks' common prologue: the PDEV check, the cancel rules with their exemptions, psoCurrent
// during the document calls, and the hooks that answer before any check (DrvCopyBits from a
// non-bitmap source, DrvFontManagement's QUERYESCSUPPORT).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>

#include "platform/base/errors.h"
#include "platform/engine/engine.h"
#include "platform/engine/escapes.h"
#include "platform/engine/objects.h"
#include "pscore/pdev/functable.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using velq::test::GraphicsTest;

// One hook: how to call it for a PDEV (directly or through a surface of it).
struct HookCase {
  ULONG index;
  const char* name;
  int slot;       // the core slot it reaches
  bool exempt;    // still runs for a cancelled job
  bool document;  // sets psoCurrent for the call
  // Takes both the PDEV and a surface, and each case uses the one its hook's signature has. With a
  // surface the hook must find the PDEV through dhpdev.
  std::function<ULONG_PTR(PFN, DHPDEV, SURFOBJ*)> call;
};

// F is the hook's real signature, named by the caller, and the argument types are deduced. The
// hook pointer is cast back to F before the call, so F must match the hook exactly.
template <typename F, typename... A>
ULONG_PTR Call(PFN f, A... args) {
  using R = decltype(reinterpret_cast<F>(f)(args...));
  // A void hook has no result to test, so it counts as 1. For such a hook a nonzero value says
  // just that the call returned.
  if constexpr (std::is_void_v<R>) {
    reinterpret_cast<F>(f)(args...);
    return 1;
  } else {
    // The C-style cast covers both pointer results, such as HSURF, and integer ones, such as BOOL;
    // no single named cast takes both.
    return (ULONG_PTR)(reinterpret_cast<F>(f)(args...));
  }
}

// One row for each hook that the tests drive in a loop. Most arguments are null or zero, because
// the tests look at the prologue and at the call that arrives in the core, not at any drawing.
std::vector<HookCase> Cases() {
  using D = DHPDEV;
  using S = SURFOBJ*;
  using V = void*;
  // Static, so the lambda in the CopyBits row can use it without a capture and its address stays
  // valid after this function returns. It is a bitmap because a source of another type is answered
  // before the checks and would never reach the core.
  static SURFOBJ bitmap = [] {
    SURFOBJ s{};
    s.iType = STYPE_BITMAP;
    return s;
  }();
  return {
      {INDEX_DrvCompletePDEV, "CompletePDEV", 2, true, false,
       [](PFN f, D p, S) { return Call<void (*)(D, HDEV)>(f, p, HDEV{}); }},
      {INDEX_DrvEnableSurface, "EnableSurface", 4, false, false,
       [](PFN f, D p, S) { return Call<HSURF (*)(D)>(f, p); }},
      {INDEX_DrvDisableSurface, "DisableSurface", 5, true, false,
       [](PFN f, D p, S) { return Call<void (*)(D)>(f, p); }},
      {INDEX_DrvTextOut, "TextOut", 6, false, false,
       [](PFN f, D, S s) {
         return Call<BOOL (*)(S, V, V, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX)>(
             f, s, V{}, V{}, (CLIPOBJ*)nullptr, (RECTL*)nullptr, (RECTL*)nullptr, (BRUSHOBJ*)nullptr,
             (BRUSHOBJ*)nullptr, (POINTL*)nullptr, MIX{0x0D0D});
       }},
      {INDEX_DrvQueryFont, "QueryFont", 7, false, false,
       [](PFN f, D p, S) {
         return Call<V (*)(D, ULONG_PTR, ULONG, ULONG_PTR*)>(f, p, ULONG_PTR{0}, 1u, (ULONG_PTR*)nullptr);
       }},
      {INDEX_DrvQueryFontTree, "QueryFontTree", 8, true, false,
       [](PFN f, D p, S) {
         return Call<V (*)(D, ULONG_PTR, ULONG, ULONG, ULONG_PTR*)>(f, p, ULONG_PTR{0}, 1u, 1u, (ULONG_PTR*)nullptr);
       }},
      {INDEX_DrvQueryFontData, "QueryFontData", 9, false, false,
       [](PFN f, D p, S) {
         return Call<LONG (*)(D, V, ULONG, HGLYPH, V, PVOID, ULONG)>(f, p, V{}, 2u, HGLYPH{0}, V{}, PVOID{}, 0u);
       }},
      {INDEX_DrvGetGlyphMode, "GetGlyphMode", 10, false, false,
       [](PFN f, D p, S) { return Call<ULONG (*)(D, V)>(f, p, V{}); }},
      {INDEX_DrvQueryAdvanceWidths, "QueryAdvanceWidths", 11, false, false,
       [](PFN f, D p, S) {
         return Call<BOOL (*)(D, V, ULONG, HGLYPH*, PVOID, ULONG)>(f, p, V{}, 1u, (HGLYPH*)nullptr, PVOID{}, 0u);
       }},
      {INDEX_DrvStartPage, "StartPage", 13, false, true, [](PFN f, D, S s) { return Call<BOOL (*)(S)>(f, s); }},
      {INDEX_DrvStartDoc, "StartDoc", 12, false, true,
       [](PFN f, D, S s) { return Call<BOOL (*)(S, LPWSTR, DWORD)>(f, s, (LPWSTR) nullptr, DWORD{7}); }},
      {INDEX_DrvEndDoc, "EndDoc", 15, true, true,
       [](PFN f, D, S s) { return Call<BOOL (*)(S, FLONG)>(f, s, FLONG{0}); }},
      {INDEX_DrvSendPage, "SendPage", 14, false, true, [](PFN f, D, S s) { return Call<BOOL (*)(S)>(f, s); }},
      {INDEX_DrvStartBanding, "StartBanding", 16, false, true,
       [](PFN f, D, S s) { return Call<BOOL (*)(S, POINTL*)>(f, s, (POINTL*)nullptr); }},
      {INDEX_DrvNextBand, "NextBand", 17, false, true,
       [](PFN f, D, S s) { return Call<BOOL (*)(S, POINTL*)>(f, s, (POINTL*)nullptr); }},
      {INDEX_DrvRealizeBrush, "RealizeBrush", 20, false, false,
       [](PFN f, D, S s) {
         // The brush comes first here, so the PDEV has to be found through the second argument,
         // the destination surface.
         return Call<BOOL (*)(BRUSHOBJ*, S, S, S, XLATEOBJ*, ULONG)>(f, (BRUSHOBJ*)nullptr, s, S{}, S{},
                                                                     (XLATEOBJ*)nullptr, 7u);
       }},
      {INDEX_DrvDitherColor, "DitherColor", 21, false, false,
       [](PFN f, D p, S) { return Call<ULONG (*)(D, ULONG, ULONG, ULONG*)>(f, p, 0u, 0u, (ULONG*)nullptr); }},
      {INDEX_DrvEscape, "Escape", 18, false, false,
       [](PFN f, D, S s) {
         return Call<ULONG (*)(S, ULONG, ULONG, PVOID, ULONG, PVOID)>(f, s, ULONG{PASSTHROUGH}, 0u, PVOID{}, 0u,
                                                                      PVOID{});
       }},
      {INDEX_DrvDrawEscape, "DrawEscape", 19, false, false,
       [](PFN f, D, S s) {
         return Call<ULONG (*)(S, ULONG, CLIPOBJ*, RECTL*, ULONG, PVOID)>(
             f, s, ULONG{ENCAPSULATED_POSTSCRIPT}, (CLIPOBJ*)nullptr, (RECTL*)nullptr, 0u, PVOID{});
       }},
      {INDEX_DrvBitBlt, "BitBlt", 22, false, false,
       [](PFN f, D, S s) {
         return Call<BOOL (*)(S, S, S, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*, POINTL*, ROP4)>(
             f, s, S{}, S{}, (CLIPOBJ*)nullptr, (XLATEOBJ*)nullptr, (RECTL*)nullptr, (POINTL*)nullptr, (POINTL*)nullptr,
             (BRUSHOBJ*)nullptr, (POINTL*)nullptr, ROP4{0xCCCC});
       }},
      {INDEX_DrvStretchBlt, "StretchBlt", 23, false, false,
       [](PFN f, D, S s) {
         return Call<BOOL (*)(S, S, S, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*, POINTL*, ULONG)>(
             f, s, S{}, S{}, (CLIPOBJ*)nullptr, (XLATEOBJ*)nullptr, (COLORADJUSTMENT*)nullptr, (POINTL*)nullptr,
             (RECTL*)nullptr, (RECTL*)nullptr, (POINTL*)nullptr, 3u);
       }},
      {INDEX_DrvCopyBits, "CopyBits", 24, false, false,
       [](PFN f, D, S s) {
         return Call<BOOL (*)(S, S, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*)>(
             f, s, &bitmap, (CLIPOBJ*)nullptr, (XLATEOBJ*)nullptr, (RECTL*)nullptr, (POINTL*)nullptr);
       }},
      {INDEX_DrvPaint, "Paint", 25, false, false,
       [](PFN f, D, S s) {
         return Call<BOOL (*)(S, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX)>(f, s, (CLIPOBJ*)nullptr, (BRUSHOBJ*)nullptr,
                                                                     (POINTL*)nullptr, MIX{0x0D0D});
       }},
      {INDEX_DrvStrokePath, "StrokePath", 26, false, false,
       [](PFN f, D, S s) {
         return Call<BOOL (*)(S, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX)>(
             f, s, (PATHOBJ*)nullptr, (CLIPOBJ*)nullptr, (XFORMOBJ*)nullptr, (BRUSHOBJ*)nullptr, (POINTL*)nullptr,
             (LINEATTRS*)nullptr, MIX{0x0D0D});
       }},
      {INDEX_DrvFillPath, "FillPath", 27, false, false,
       [](PFN f, D, S s) {
         return Call<BOOL (*)(S, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG)>(
             f, s, (PATHOBJ*)nullptr, (CLIPOBJ*)nullptr, (BRUSHOBJ*)nullptr, (POINTL*)nullptr, MIX{0x0D0D},
             FLONG{FP_WINDINGMODE});
       }},
      {INDEX_DrvStrokeAndFillPath, "StrokeAndFillPath", 28, false, false,
       [](PFN f, D, S s) {
         return Call<BOOL (*)(S, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*, MIX, FLONG)>(
             f, s, (PATHOBJ*)nullptr, (CLIPOBJ*)nullptr, (XFORMOBJ*)nullptr, (BRUSHOBJ*)nullptr, (LINEATTRS*)nullptr,
             (BRUSHOBJ*)nullptr, (POINTL*)nullptr, MIX{0x0D0D}, FLONG{FP_WINDINGMODE});
       }},
      {INDEX_DrvFontManagement, "FontManagement", 30, false, false,
       [](PFN f, D, S s) {
         // GETFACENAME stands for the ordinary modes. QUERYESCSUPPORT would be answered ahead of
         // the PDEV check and break the refusal tests that use this row.
         return Call<ULONG (*)(S, V, ULONG, ULONG, PVOID, ULONG, PVOID)>(f, s, V{}, ULONG{GETFACENAME}, 0u, PVOID{}, 0u,
                                                                         PVOID{});
       }},
      {INDEX_DrvQuerySpoolType, "QuerySpoolType", 31, true, false,
       [](PFN f, D p, S) { return Call<BOOL (*)(D, LPWSTR)>(f, p, (LPWSTR) nullptr); }},
  };
}

class PrologueTest : public GraphicsTest {
 protected:
  void SetUp() override {
    // Set ahead of the base SetUp, so that the choice of core slots is in place when the base
    // class prepares the driver and its core.
    coreSlots_ = "0-31,49";  // DrvQuerySpoolType too
    GraphicsTest::SetUp();
    pdev_ = Enable(u"TEST PLAIN");
    ASSERT_NE(pdev_, nullptr);
    // The surface leads to the same PDEV as pdev_, so a case may go either way and the core must
    // still see one and the same PDEV.
    surface_.dhpdev = pdev_;
    surface_.iType = STYPE_DEVICE;
    // Whatever was logged while the PDEV was enabled is dropped, so a test counts just its own
    // calls.
    ClearLogs();
  }
  DHPDEV pdev_ = nullptr;
  SURFOBJ surface_{};
};

TEST_F(PrologueTest, EveryHandedOutHookReachesItsSlotWithItsPdev) {
  const auto cases = Cases();
  // The table has 28 rows, so the driver must hand out 31 functions. A hook added to the driver
  // without a row here fails this line.
  EXPECT_EQ(ded_.c, cases.size() + 3);  // with EnablePDEV, ResetPDEV and DisablePDEV
  for (const HookCase& c : cases) {
    ASSERT_NE(Hook(c.index), nullptr) << c.name;
    // Cleared for each case, so that a count of 1 and calls[0] belong to this hook alone.
    ClearLogs();
    EXPECT_NE(c.call(Hook(c.index), pdev_, &surface_), 0u) << c.name;
    // An assertion, because the lines below read calls[0], which means nothing if the core was not
    // reached.
    ASSERT_EQ(core_->count, 1) << c.name;
    EXPECT_EQ(core_->calls[0].slot, c.slot) << c.name;
    EXPECT_EQ(core_->calls[0].pdev, pdev_) << c.name;
    // The document hooks show their surface as psoCurrent while they run, and only then.
    EXPECT_EQ(core_->calls[0].psoCurrent, c.document ? &surface_ : nullptr) << c.name;
    // The hook must put psoCurrent back to null on return, or a later call would see a surface
    // that is no longer being worked on.
    EXPECT_EQ(Header(pdev_)->psoCurrent, nullptr) << c.name;
  }
  // The arguments go through unchanged.
  ClearLogs();
  WCHAR doc[] = u"Report";
  // The core's logged argument is compared by address: the document name must arrive as the same
  // pointer, not as a copy.
  Fn<BOOL (*)(SURFOBJ*, LPWSTR, DWORD)>(INDEX_DrvStartDoc)(&surface_, doc, 4242);
  EXPECT_EQ(core_->calls[0].arg, reinterpret_cast<uintptr_t>(doc));
}

TEST_F(PrologueTest, ACancelledJobFailsEveryHookButThoseThatEndAndFreeIt) {
  // The flag is set straight in the header and stays set for the whole loop, so each hook meets
  // the same cancelled job.
  Header(pdev_)->fJobCancelled = TRUE;
  for (const HookCase& c : Cases()) {
    ClearLogs();
    // Cleared first, so that an ERROR_CANCELLED left by the case before cannot pass for this
    // one's.
    SetLastError(0);
    const ULONG_PTR result = c.call(Hook(c.index), pdev_, &surface_);
    // The exempt rows are CompletePDEV, DisableSurface, QueryFontTree, EndDoc and QuerySpoolType.
    // Both void hooks are among them, so the zero result asked of the others never meets the 1
    // that Call gives for void.
    if (c.exempt) {
      ASSERT_EQ(core_->count, 1) << c.name << " must still reach the core";
      EXPECT_EQ(core_->calls[0].slot, c.slot) << c.name;
    } else {
      EXPECT_EQ(result, 0u) << c.name;
      EXPECT_EQ(GetLastError(), ERROR_CANCELLED) << c.name;
      EXPECT_EQ(core_->count, 0) << c.name;
    }
  }
  // A reset to a cancelled PDEV is refused; from one, it goes through.
  DHPDEV fresh = Enable(u"TEST PLAIN");
  ASSERT_NE(fresh, nullptr);
  ClearLogs();
  // The first argument is the PDEV being left and the second the one taking over. The cancel flag
  // matters on the second: fresh to pdev_ fails, pdev_ to fresh succeeds.
  auto reset = Fn<BOOL (*)(DHPDEV, DHPDEV)>(INDEX_DrvResetPDEV);
  SetLastError(0);
  EXPECT_FALSE(reset(fresh, pdev_));
  EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
  EXPECT_EQ(core_->count, 0);
  EXPECT_TRUE(reset(pdev_, fresh));
  // Slot 1 is the core's reset. The refused attempt logged nothing, so the single call found here
  // is from the second attempt.
  EXPECT_EQ(CallsOf(core_, 1).size(), 1u);
  // And the cancelled PDEV can still be disabled.
  ClearLogs();
  Disable(pdev_);
  // Disabling must still reach the core in slot 3 with the cancelled PDEV, or what the core holds
  // for it would not be released.
  ASSERT_EQ(CallsOf(core_, 3).size(), 1u);
  EXPECT_EQ(CallsOf(core_, 3)[0].pdev, pdev_);
}

TEST_F(PrologueTest, APdevWithoutTheSignatureIsRefusedByEveryHook) {
  // A record the size of a PDEV header whose first DWORD is not the family word, and NULL.
  PDEVHEADER forged = *Header(pdev_);
  // The rest of the record is a copy of a good header, so the signature alone can be the reason
  // for a refusal.
  forged.dwSignature = 0x51565B;
  SURFOBJ forgedSurface = surface_;
  forgedSurface.dhpdev = reinterpret_cast<DHPDEV>(&forged);
  SURFOBJ nullSurface = surface_;
  nullSurface.dhpdev = nullptr;
  // Each bad PDEV goes with a surface that carries it, so hooks called with a PDEV and hooks
  // called with a surface meet the same fault.
  for (DHPDEV bad : {reinterpret_cast<DHPDEV>(&forged), DHPDEV{}}) {
    SURFOBJ* s = bad == nullptr ? &nullSurface : &forgedSurface;
    for (const HookCase& c : Cases()) {
      ClearLogs();
      SetLastError(0);
      // CompletePDEV and DisableSurface return void, so Call gives 1 even when they refuse. For
      // them the last error and the empty core log are the real checks.
      EXPECT_EQ(c.call(Hook(c.index), bad, s),
                c.name == std::string("CompletePDEV") || c.name == std::string("DisableSurface") ? 1u : 0u)
          << c.name;
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.name;
      EXPECT_EQ(core_->count, 0) << c.name;
    }
  }
  ClearLogs();
  SetLastError(0);
  // DisablePDEV has no row in the table, so its refusal is checked here on the forged record.
  Fn<void (*)(DHPDEV)>(INDEX_DrvDisablePDEV)(reinterpret_cast<DHPDEV>(&forged));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(core_->count, 0);
}

TEST_F(PrologueTest, CopyBitsFromANonBitmapErasesTheDestinationWithoutAnyCheck) {
  // A bitmap destination shows the erase; the source is a device surface; the destination's PDEV
  // is forged and cancelled: the core is never reached.
  BYTE bits[4 * 8] = {};
  SURFOBJ dest{};
  dest.iType = STYPE_BITMAP;
  dest.iBitmapFormat = BMF_8BPP;
  // 4 x 8 pixels at one byte each with lDelta 4: rows have no padding, so pixel x, y is bits[y * 4
  // + x].
  dest.sizlBitmap = {4, 8};
  dest.pvBits = bits;
  dest.pvScan0 = bits;
  dest.lDelta = 4;
  dest.cjBits = sizeof bits;
  PDEVHEADER forged{};
  forged.dwSignature = 0;
  forged.fJobCancelled = TRUE;
  dest.dhpdev = reinterpret_cast<DHPDEV>(&forged);
  SURFOBJ source{};
  source.iType = STYPE_DEVICE;
  // Right and bottom are exclusive: columns 1 and 2 of rows 2 to 4, six bytes in all.
  RECTL rect{1, 2, 3, 5};
  auto copy = Fn<BOOL (*)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*)>(INDEX_DrvCopyBits);
  // With no clip, no colour translation and no source point, the rectangle alone decides what is
  // erased.
  EXPECT_TRUE(copy(&dest, &source, nullptr, nullptr, &rect, nullptr));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool inside = x >= 1 && x < 3 && y >= 2 && y < 5;
      // The buffer started as zeros, so 0xFF marks the erased pixels, and a zero outside shows
      // that the erase kept to the rectangle.
      EXPECT_EQ(bits[y * 4 + x], inside ? 0xFF : 0) << x << "," << y;
    }
  EXPECT_EQ(core_->count, 0);
}

TEST_F(PrologueTest, FontManagementAnswersQueryEscSupportBeforeAnyCheck) {
  struct Case {
    std::vector<BYTE> input;
    ULONG answer;
  };
  auto dword = [](DWORD v) {
    std::vector<BYTE> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
  };
  // The input's size decides what is read: four bytes as a DWORD, two as a WORD, fewer as nothing.
  // 0x10000 + GETFACENAME has the low word of a supported escape and still gets 0, so the whole
  // DWORD is compared.
  const Case cases[] = {
      {dword(QUERYESCSUPPORT), 1},
      {dword(GETEXTENDEDTEXTMETRICS), 1},
      {dword(GETFACENAME), 1},
      {dword(DOWNLOADFACE), 1},
      {dword(GETPAIRKERNTABLE), 0},
      {dword(515), 0},
      {dword(0x10000 + GETFACENAME), 0},
      {{0x01, 0x02}, 1},  // a WORD: 513
      {{0x01}, 0},        // nothing to read
      {{}, 0},
  };
  auto fm = Fn<ULONG (*)(SURFOBJ*, void*, ULONG, ULONG, PVOID, ULONG, PVOID)>(INDEX_DrvFontManagement);
  for (const Case& c : cases) {
    std::vector<BYTE> in = c.input;
    // The surface is null in every case; an answer of 1 is possible just because this mode is
    // handled before the surface is looked at.
    EXPECT_EQ(fm(nullptr, nullptr, QUERYESCSUPPORT, static_cast<ULONG>(in.size()), in.empty() ? nullptr : in.data(), 0,
                 nullptr),
              c.answer)
        << in.size();
  }
  // A size of 4 with no buffer must give 0 and not be read through.
  EXPECT_EQ(fm(nullptr, nullptr, QUERYESCSUPPORT, 4, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(core_->count, 0);
  // Every other mode is an ordinary hook: a NULL surface is refused.
  SetLastError(0);
  EXPECT_EQ(fm(nullptr, nullptr, GETFACENAME, 0, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
