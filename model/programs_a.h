// The condition programs of the family-A model data, written with the builder of
// model/condition.h over the family's field names.
#pragma once

#include <cstddef>
#include <string_view>

#include "model/condition.h"
#include "model/devmode.h"

namespace velq::model {

// A field of this build's layout, for conditions.
consteval cond::Expr<1> F(std::string_view name) { return cond::Field(kLayout, name); }

// Always true (a real program, for tables that want one).
inline constexpr auto DepTrue = cond::Program(cond::Lit(1));

// The duplex unit is installed.
inline constexpr auto DepDuplexUnit = cond::Program(F("iDuplexUnit") == 1);

// Booklet papers: duplex unit and copier hard disk.
inline constexpr auto DepDupHDD = cond::Program(F("iDuplexUnit") == 1 && F("iCopierHDD") == 1);

// Paper sources behind the optional drawers and the large-capacity tray.
inline constexpr auto DepTray3Opt = cond::Program(cond::OneOf(F("fDrawerUnit"), 1, 2, 3));
inline constexpr auto DepTray4Opt = cond::Program(cond::OneOf(F("fDrawerUnit"), 2, 3));
inline constexpr auto DepOptLCC = cond::Program(F("iLCCUnit") == 1);

// Add-on rows: the watermark is drawn on this pass of the job.
inline constexpr auto DepWatermark = cond::Program(
    ((F("iJobFinishType") == 0 || (F("iJobFinishType") == 1 && F("iJFWatermarkOnLogical") == 1)) ||
     (F("iJobFinishType") == 2 && F("iJFWatermarkOnLogical") == 0)) &&
    F("iInsertedBlankPage") == 0);

// Device capabilities' staple answer: 2 without a stapling finisher, 1 with one.
inline constexpr auto DepStapleSupport =
    cond::Program((F("iFinisherUnit") == 0 || F("iFinisherUnit") == 1) + 1);

// Job-finishing descriptor: character substitution forces the job through the job-finishing core;
// borders scaled with the pages; N-up and booklets right to left.
inline constexpr auto DepJfForce = cond::Program(F("fEnableCharSubst") == 1);
inline constexpr auto DepJfScaleBorders = cond::Program(F("fScaleBorders") == 1);
inline constexpr auto DepJfRightToLeft = cond::Program(F("fRightToLeft") == 1);

// One program of the model data with the evaluators that run it.
struct ProgramInfo {
  const char* name;
  const INT* tokens;
  size_t length;
  unsigned evaluators;  // cond::Evaluator bits
};

// Every condition program the model data of this build hold.
const ProgramInfo* ModelPrograms(size_t* count);

}  // namespace velq::model
