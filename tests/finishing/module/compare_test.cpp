// Which fields of two finishing records a reset during a recorded document compares.
#include <gtest/gtest.h>

#include <functional>

#include "finishing/core/jf_state.h"

namespace {

using velq::finishing::CompareJobFinishRec;

TEST(CompareJobFinishRec, ComparesTheFieldsAResetMustKeep) {
  // Each row changes one field and says whether the records still count as equal. Fields that
  // belong to N-up or borders appear with and without the flag that turns the feature on, because
  // they matter only with it: `wNupColumns` = 2 is ignored under flags of 0 and counts under
  // `JFREC_NUP`.
  struct Case {
    const char* what;
    std::function<void(JOBFINISHREC&)> change;
    WORD flags;  // of both records
    // The expected answer; true means that the changed field is one the comparison ignores.
    bool equal;
  };
  const Case cases[] = {
      {"nothing", [](JOBFINISHREC&) {}, 0, true},
      {"collation", [](JOBFINISHREC& r) { r.wJobFinishFlags ^= JFREC_COLLATE; }, 0, false},
      {"layout flag", [](JOBFINISHREC& r) { r.wJobFinishFlags ^= JFREC_LAYOUT; }, 0, false},
      {"message id flag", [](JOBFINISHREC& r) { r.wJobFinishFlags ^= JFREC_MESSAGE_ID; }, 0, true},
      {"message text flag", [](JOBFINISHREC& r) { r.wJobFinishFlags ^= JFREC_MESSAGE_TEXT; }, 0, true},
      {"repeat flag", [](JOBFINISHREC& r) { r.wJobFinishFlags ^= JFREC_REPEAT; }, 0, true},
      {"booklet", [](JOBFINISHREC& r) { r.wBooklet = 1; }, 0, false},
      {"page change", [](JOBFINISHREC& r) { r.wPageChangeMode = 2; }, 0, false},
      {"position", [](JOBFINISHREC& r) { r.wPosition = 2; }, 0, false},
      {"page order", [](JOBFINISHREC& r) { r.wPageOrder = 2; }, 0, false},
      {"scale", [](JOBFINISHREC& r) { r.wScalePercent = 50; }, 0, false},
      {"border units (offset 70)", [](JOBFINISHREC& r) { r.wBorderUnits = 3; }, 0, false},
      {"layout type", [](JOBFINISHREC& r) { r.wLayoutType = 2; }, 0, false},
      {"poster overlap", [](JOBFINISHREC& r) { r.wPosterOverlap = 9; }, 0, true},
      {"columns without N-up", [](JOBFINISHREC& r) { r.wNupColumns = 2; }, 0, true},
      {"columns with N-up", [](JOBFINISHREC& r) { r.wNupColumns = 2; }, JFREC_NUP, false},
      {"rows with N-up", [](JOBFINISHREC& r) { r.wNupRows = 2; }, JFREC_NUP, false},
      {"rotation with N-up", [](JOBFINISHREC& r) { r.RotationRec.bRotFlip3 = 1; }, JFREC_NUP, false},
      {"layout kind with N-up", [](JOBFINISHREC& r) { r.wPageLayoutKind = 2; }, JFREC_NUP, false},
      {"word 49 with N-up", [](JOBFINISHREC& r) { r.wReserved49 = 2; }, JFREC_NUP, false},
      {"rotation without N-up", [](JOBFINISHREC& r) { r.RotationRec.wRotMode = 1; }, 0, true},
      {"border colour without borders", [](JOBFINISHREC& r) { r.BorderSpec.crBorder = 5; }, 0, true},
      {"border colour with borders", [](JOBFINISHREC& r) { r.BorderSpec.crBorder = 5; }, JFREC_BORDERS, false},
      {"line gap with borders", [](JOBFINISHREC& r) { r.BorderSpec.wLineGap = 5; }, JFREC_BORDERS, false},
      {"border margins with borders", [](JOBFINISHREC& r) { r.BorderSpec.BorderExtra[0] = 5; }, JFREC_BORDERS,
       true},
      {"gutter", [](JOBFINISHREC& r) { r.wBookletGutter = 5; }, 0, true},
  };
  for (const Case& c : cases) {
    JOBFINISHREC a{};
    // The flags go in before the copy, so both records have the feature on and the changed field
    // is the only difference. Set in one record alone, the flag could itself make them differ.
    a.wJobFinishFlags = c.flags;
    JOBFINISHREC b = a;
    c.change(b);
    // The changed record is the first argument. `BOOL` is an integer, so comparing with FALSE
    // turns any nonzero answer into true before it meets the expected `bool`.
    EXPECT_EQ(CompareJobFinishRec(b, a) != FALSE, c.equal) << c.what;
  }
}

}  // namespace
