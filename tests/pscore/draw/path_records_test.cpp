// The path writer on records that the engine never makes (a Bezier run whose count is not a
// multiple of three, as a journal could hold one): this program puts scripted paths in place of
// the engine's path enumeration; every other path goes on to the engine.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "pscore/draw/draw.h"
#include "tests/pscore/fixtures/pdev_fixture.h"
#include "tests/support/ddi_builders.h"

namespace {

// A scripted path: its records, handed out one by one.
struct ScriptedPath {
  PATHOBJ obj{};
  std::vector<std::vector<POINTFIX>> points;
  std::vector<FLONG> flags;
  size_t next = 0;
};
ScriptedPath* gScripted = nullptr;

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" void PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  if (gScripted != nullptr && ppo == &gScripted->obj) {
    gScripted->next = 0;
    return;
  }
  Next<void (*)(PATHOBJ*)>("PATHOBJ_vEnumStart")(ppo);
}

extern "C" BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  if (gScripted != nullptr && ppo == &gScripted->obj) {
    ScriptedPath& s = *gScripted;
    if (s.next >= s.points.size()) {
      *ppd = PATHDATA{0, 0, nullptr};
      return FALSE;
    }
    *ppd = PATHDATA{s.flags[s.next], static_cast<ULONG>(s.points[s.next].size()), s.points[s.next].data()};
    ++s.next;
    return s.next < s.points.size();
  }
  return Next<BOOL (*)(PATHOBJ*, PATHDATA*)>("PATHOBJ_bEnum")(ppo, ppd);
}

namespace velq::pscore::test {
namespace {

using velq::test::PtFx;

class PathRecordsTest : public PdevTest {};

TEST_F(PathRecordsTest, ABezierRunOfTheWrongCountFailsTheCall) {
  PDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  const struct {
    const char* name;
    std::vector<std::vector<POINTFIX>> points;
    std::vector<FLONG> flags;
    bool ok;
    std::string wrote;
  } cases[] = {
      {"four curve points after the move",
       {{PtFx(0, 0), PtFx(1, 1), PtFx(2, 2), PtFx(3, 3), PtFx(4, 4)}},
       {PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_BEZIERS},
       false,
       "n\n0 0 M\n"},
      {"a second run of two",
       {{PtFx(0, 0), PtFx(5, 0)}, {PtFx(6, 1), PtFx(7, 2)}},
       {PD_BEGINSUBPATH, PD_ENDSUBPATH | PD_BEZIERS},
       false,
       "n\n0 0 M\n5 0 L\n"},
      {"three after the move",
       {{PtFx(0, 0), PtFx(1, 1), PtFx(2, 2), PtFx(3, 3)}},
       {PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_BEZIERS | PD_CLOSEFIGURE},
       true,
       "n\n0 0 M\n1 1 2 2 3 3 c\ncp\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPath path;
    path.points = c.points;
    path.flags = c.flags;
    gScripted = &path;
    const size_t before = Output(pdev).size();
    SetLastError(0);
    EXPECT_EQ(WritePath(pdev, &path.obj, TRUE, nullptr, nullptr, nullptr), c.ok ? TRUE : FALSE);
    if (!c.ok) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_EQ(Output(pdev).substr(before), c.wrote) << "what was written of the path stays";
    gScripted = nullptr;
  }
  // Paths of the engine still go to the engine.
  velq::test::PathBuilder real;
  real.MoveTo(PtFx(1, 2)).LineTo(PtFx(3, 4));
  const size_t before = Output(pdev).size();
  EXPECT_TRUE(WritePath(pdev, real.get(), FALSE, nullptr, nullptr, nullptr));
  EXPECT_EQ(Output(pdev).substr(before), "n\n1 2 M\n3 4 L\n");
}

}  // namespace
}  // namespace velq::pscore::test
