// The registry of the family-A condition programs with the evaluators that run them.
#include "model/programs_a.h"

namespace velq::model {
namespace {

using cond::kReduced;
using cond::kRendering;
using cond::kUI;

#define VELQ_PROGRAM(name, evaluators) {#name, name.data(), name.size(), evaluators}
const ProgramInfo kPrograms[] = {
    // Paper, source and resolution conditions: the paper-size engine on both sides and the
    // device capabilities.
    VELQ_PROGRAM(DepTrue, kRendering | kUI),
    VELQ_PROGRAM(DepDupHDD, kRendering | kUI),
    VELQ_PROGRAM(DepTray3Opt, kRendering | kUI),
    VELQ_PROGRAM(DepTray4Opt, kRendering | kUI),
    VELQ_PROGRAM(DepOptLCC, kRendering | kUI),
    // Duplex answer: the model layer's queries on both sides.
    VELQ_PROGRAM(DepDuplexUnit, kRendering | kUI),
    // Add-on rows: evaluated by the host that loads the add-on.
    VELQ_PROGRAM(DepWatermark, kRendering | kUI),
    // Job-finishing descriptor: the job-finishing core runs them through the rendering side's
    // evaluator.
    VELQ_PROGRAM(DepJfForce, kRendering),
    VELQ_PROGRAM(DepJfScaleBorders, kRendering),
    VELQ_PROGRAM(DepJfRightToLeft, kRendering),
    // Staple answer of the device capabilities (UI side only: it adds with -17).
    VELQ_PROGRAM(DepStapleSupport, kUI),
};
#undef VELQ_PROGRAM

}  // namespace

const ProgramInfo* ModelPrograms(size_t* count) {
  if (count != nullptr) *count = sizeof(kPrograms) / sizeof(kPrograms[0]);
  return kPrograms;
}

}  // namespace velq::model
