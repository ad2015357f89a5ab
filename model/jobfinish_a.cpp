// The family-A job-finishing descriptor: no page action lists, the decision's options referenced
// in the document part, the maps of the layout, booklet, N-up, page order and position choices,
// one rotation rule that asks the model at the end of the document, and the fifteen border entries.
#include "model/jobfinish_a.h"

#include <string_view>

#include "model/condition.h"
#include "model/devmode.h"
#include "model/programs_a.h"

namespace {

using velq::model::kLayout;
namespace cond = velq::model::cond;

template <size_t N>
constexpr JFMAP Map(const DWORD (&values)[N]) {
  return {values, static_cast<DWORD>(N)};
}

consteval VALUEREF Option(std::string_view name) { return cond::Ref(kLayout, name); }

const DWORD LayoutMap[] = {1, 2, 3, 1, 2, 3};
const DWORD ScaleTypeMap[] = {3, 3, 4, 2, 5, 6, 7, 1};
const DWORD BindMap[] = {0, 0, 1, 0, 0, 0, 0, 1};
const DWORD PrintOrderMap[] = {1, 3, 4, 4, 0};
const DWORD PositionMap[] = {0x11, 0x12, 0x14, 0x21, 0x22, 0x24, 0x41, 0x42, 0x44};

const JFNUPENTRY MultipleImagesTable[] = {{2, 1}, {4, 2}, {6, 2}, {8, 2}, {9, 3}, {16, 4}, {-1, -1}};

// Kind 3: the model answers at the end of the document.
const ROTATIONRULE RotationMap[] = {{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

// Border margins {left, top, right, bottom}.
const WORD BorderArea1[4] = {20, 30, 20, 30};
const WORD BorderLP[4] = {10, 10, 10, 10};
const WORD BorderDS[4] = {1, 1, 40, 40};

// {kind, marks, colour, line style, line width, second width, gap, margins}, by iBorderType.
const JFBORDERTYPE BorderTypeMap[] = {
    {0x0000, 21, 0, 0, 0, 0, 0, nullptr},        // 0
    {0x0101, 21, 0, 1, 0, 0, 0, nullptr},        // 1
    {0x0000, 21, 0, 0, 0, 0, 0, BorderArea1},    // 2
    {0x0101, 21, 0, 2, 1, 0, 0, nullptr},        // 3
    {0x0101, 21, 0, 2, 1, 0, 0, BorderArea1},    // 4
    {0x0101, 21, 0, 2, 100, 0, 0, nullptr},      // 5
    {0x0101, 21, 0, 3, 1, 0, 0, nullptr},        // 6
    {0x0101, 21, 0, 5, 1, 0, 0, nullptr},        // 7
    {0x0401, 21, 0, 2, 1, 0, 0, nullptr},        // 8
    {0x0102, 21, 0, 2, 1, 0, 0, BorderLP},       // 9
    {0x0202, 21, 0, 2, 1, 20, 10, BorderDS},     // 10
    {0x1002, 21, 0, 2, 1, 300, 10, nullptr},     // 11
    {0x2002, 21, 0, 2, 1, 150, 0, nullptr},      // 12
    {0x2002, 22, 0, 2, 20, 150, 0, nullptr},     // 13
    {0x2002, 21, 0, 3, 1, 150, 0, nullptr},      // 14
};

constexpr DWORD Count(size_t n) { return static_cast<DWORD>(n); }

}  // namespace

extern const JFDATA JfDataA;
const JFDATA JfDataA = {
    JFDATA_VERSION,
    sizeof(JFDATA),
    JFDATA_NO_PLAYER_DUPLEX | JFDATA_NO_PLAYER_COLLATE,
    nullptr,  // page-start actions
    nullptr,  // page-end actions
    velq::model::DepJfForce.data(),
    nullptr,  // duplex extra
    Option("iPageLayout"),
    Option("iJFOption"),
    Option("iBorderType"),
    Option("iJFOption"),
    0,
    Option("PrintOrder"),
    0,  // layout paper
    Option("iScalePosition"),
    Option("iScaleFactor"),
    0,  // border units
    0,  // page change
    0,  // poster overlap
    Map(LayoutMap),
    Map(ScaleTypeMap),
    {BorderTypeMap, Count(sizeof BorderTypeMap / sizeof BorderTypeMap[0])},
    Map(BindMap),
    {nullptr, 0},  // booklet papers
    {MultipleImagesTable, Count(sizeof MultipleImagesTable / sizeof MultipleImagesTable[0] - 1)},
    Map(PrintOrderMap),
    Map(PositionMap),
    {nullptr, 0},  // page-change map
    nullptr,       // embed all fonts
    velq::model::DepJfScaleBorders.data(),
    velq::model::DepJfRightToLeft.data(),
    nullptr,  // no duplex
    nullptr,  // no collation
    Option("iRotationRule"),
    {RotationMap, Count(sizeof RotationMap / sizeof RotationMap[0])},
    nullptr,  // hide player
};
