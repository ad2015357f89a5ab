// The model-data lint for condition programs: every program ends with -10 (and only there),
// operand words are skipped, literals above 0x3FFF are flagged, every VALUEREF (also the operand of
// -13 and -22) names the start of a Meanings field inside its part, and every operator is known to
// each evaluator that runs the program.
#pragma once

#include <string>
#include <vector>

#include "model/meanings.h"
#include "model/modeldata.h"

namespace velq::test {

// The problems of one program of `length` tokens; empty when it is sound.
std::vector<std::string> LintProgram(const INT* tokens, size_t length, unsigned evaluators,
                                     const velq::model::DevmodeLayout& layout, const MEANINGSENTRY* meanings);

// Every condition program a model record reaches (module rows, papers and their media words,
// sources, resolutions, copy limits, duplex and collate answers, data types, N-up entries,
// personalities, print rate, the special answer words, the model's own program and the conditions
// of its job-finishing descriptor).
std::vector<const INT*> ProgramsOfModelData(const MODELDATA& md);

}  // namespace velq::test
