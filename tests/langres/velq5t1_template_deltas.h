// The dialog templates of the family-B language library as the family-B list gives them, apart
// from the resource script: family A's templates (velq2t1_template_table.h) with the sub-dialogs
// renumbered, the controls that family B changes, and family B's own storage dialog.
#pragma once

#include <cstdint>

#include "tests/langres/velq2t1_template_table.h"

namespace velq::langres::test {

// Family B numbers its sub-dialogs in another order; each control id moves with its template
// (id - family A's template id + family B's), except 1 (OK), 2 (Cancel), 300 (Defaults) and -1
// (statics). Family A's storage dialog 1500 has no counterpart: family B's 2500 is its own list.
struct Renumbered {
  int familyA, familyB;
  const char* role;
};
inline constexpr Renumbered kRenumbered[] = {
    {7500, 1500, "Custom Paper"},  {2500, 3500, "Different Paper"}, {3500, 4500, "Transparency Inserts"},
    {4500, 5500, "Image Quality"}, {5500, 6500, "Font"},             {6500, 7500, "About"},
};
inline constexpr int kFamilyAStorage = 1500;
inline constexpr int kFamilyBStorage = 2500;

// The family-B id of a family-A template (the storage dialog's for the storage dialog).
inline int FamilyBTemplate(int familyA) {
  if (familyA == kFamilyAStorage) return kFamilyBStorage;
  for (const Renumbered& r : kRenumbered)
    if (r.familyA == familyA) return r.familyB;
  return familyA;
}

// A control of a family-B template that is not its family-A counterpart after renumbering: the
// family-B template, the counterpart's (renumbered) id, and the family-B control in its place.
struct Delta {
  int templateId;
  int counterpart;
  Item item;
};

inline constexpr Delta kDeltas[] = {
    // Paper page: the Different Paper and Transparency Inserts buttons and their pictures move up.
    {2000, 2020, {2020, kPushButton, u"#7163", 235, 87, 100, 14, 0}},
    {2000, 2021, {2021, kPushButton, u"#7171", 235, 112, 100, 14, 0}},
    {2000, 2036, {2036, kImage, u"", 215, 87, 17, 13, 0x2}},
    {2000, 2038, {2038, kImage, u"", 215, 112, 17, 13, 0x2}},
    // Advanced page: 3014 the job-control button, 3015 the automatic review, 3016 Defaults, each
    // where family A has that control.
    {3000, 3014, {3016, kPushButton, u"#7192", 270, 5, 68, 14, 0}},
    {3000, 3015, {3014, kPushButton, u"#7236", 235, 73, 100, 14, 0}},
    {3000, 3016, {3015, kAutoCheckBox, u"#7237", 235, 91, 100, 10, 0}},
    // Configuration page: 4014 Account Control and 4015 Tandem Print, 100 x 14, and 4016 About,
    // where family A has those controls; Defaults keeps 300.
    {4000, 4014, {4016, kPushButton, u"#7281", 235, 185, 100, 14, 0}},
    {4000, 4016, {4014, kAutoCheckBox, u"#7321", 235, 49, 100, 14, 0}},
    {4000, 4017, {4015, kAutoCheckBox, u"#7322", 235, 71, 100, 14, 0}},
    // Watermarks page.
    {19000, 19025, {19025, kLText, u"&Text:", 184, 52, 28, 8, 0}},
    // Transparency Inserts: radio buttons 100 wide.
    {4500, 4503, {4503, kAutoRadioButton, u"#7174", 20, 44, 100, 10, 0}},
    {4500, 4504, {4504, kAutoRadioButton, u"#7175", 20, 54, 100, 10, 0}},
    // Image Quality: texts, lists, edits with their spinners at x 43, and the check boxes.
    {5500, 5501, {5501, kLText, u"#7195", 20, 26, 100, 8, 0}},
    {5500, 5502, {5502, kComboBox, u"", 20, 36, 98, 55, CBS_DROPDOWNLIST}},
    {5500, 5504, {5504, kAutoCheckBox, u"#7209", 20, 39, 95, 10, 0}},
    {5500, 5505, {5505, kLText, u"#7210", 20, 55, 101, 8, 0}},
    {5500, 5506, {5506, kEditText, u"", 20, 65, 23, 12, 0}},
    {5500, 5507, {5507, kSpinner, u"80,3600,1,1,1,5506", 43, 65, 12, 12, 0}},
    {5500, 5508, {5508, kLText, u"#7211", 20, 80, 101, 9, 0}},
    {5500, 5509, {5509, kEditText, u"", 20, 90, 23, 12, 0}},
    {5500, 5510, {5510, kSpinner, u"0,3600,1,1,1,5509", 43, 90, 12, 12, 0}},
    {5500, 5511, {5511, kLText, u"#7212", 20, 121, 98, 8, 0}},
    {5500, 5512, {5512, kComboBox, u"", 20, 131, 98, 55, CBS_DROPDOWNLIST}},
    {5500, 5513, {5513, kAutoCheckBox, u"#7215", 20, 156, 116, 12, 0}},
};

// Family B's storage dialog 2500: family A's size and caption, its own controls in order.
const StorageItem kStorageOrderB[] = {
    {2501, kPushButton},     {2502, kPushButton},     {2503, kPushButton},     {2504, kPushButton},
    {2505, kAutoCheckBox},   {2506, kAutoRadioButton}, {2507, kAutoRadioButton}, {2508, kAutoCheckBox},
    {2509, kAutoCheckBox},   {2510, kAutoCheckBox},   {2511, kAutoCheckBox},   {2512, kAutoRadioButton},
    {2513, kAutoRadioButton}, {2514, kAutoRadioButton}, {2515, kEditText},       {2516, kPushButton},
    {2517, kGroupBox},       {2518, kAutoCheckBox},   {2519, kLText},          {2520, kEditText},
    {2521, kSpinner},        {2522, kAutoCheckBox},   {2523, kComboBox},       {2524, kAutoCheckBox},
    {2525, kAutoRadioButton}, {2526, kAutoRadioButton}, {2527, kAutoRadioButton}, {2528, kAutoCheckBox},
    {2529, kComboBox},       {2530, kEditText},       {2531, kSpinner},        {2532, kAutoCheckBox},
    {2533, kScrollBar},      {2534, kRText},          {2535, kComboBox},       {2536, kEditText},
    {2537, kSpinner},        {2538, kEditText},       {2539, kSpinner},        {2540, kComboBox},
    {2541, kComboBox},       {2542, kComboBox},       {2543, kComboBox},       {2544, kAutoRadioButton},
    {2545, kAutoRadioButton}, {2546, kAutoRadioButton}, {2547, kAutoRadioButton}, {2548, kComboBox},
    {2549, kEditText},       {2550, kSpinner},        {2551, kPushButton},     {2552, kPushButton},
    {2553, kAutoCheckBox},   {2554, kPushButton},     {2555, kAutoCheckBox},   {2556, kEditText},
    {2557, kAutoCheckBox},   {2558, kEditText},       {2559, kEditText},       {2560, kEditText},
    {2561, kEditText},       {2562, kAutoCheckBox},   {2563, kEditText},       {2564, kAutoCheckBox},
    {2565, kAutoCheckBox},   {2566, kPushButton},     {2567, kPushButton},     {2568, kAutoCheckBox},
    {2569, kAutoCheckBox},   {2570, kAutoCheckBox},   {2571, kAutoCheckBox},   {2572, kAutoCheckBox},
    {2573, kAutoCheckBox},   {2574, kComboBox},       {2575, kComboBox},       {2576, kComboBox},
    {2577, kComboBox},       {2578, kEditText},       {2579, kSpinner},        {2580, kAutoCheckBox},
    {2581, kComboBox},       {2582, kComboBox},       {2583, kComboBox},       {2584, kAutoCheckBox},
    {2585, kComboBox},       {2586, kEditText},       {2587, kSpinner},        {2588, kEditText},
    {2589, kSpinner},        {2590, kAutoCheckBox},   {2591, kEditText},       {2592, kSpinner},
    {2593, kEditText},       {2594, kSpinner},        {2595, kEditText},       {2596, kSpinner},
};

const StorageExtra kStorageExtrasB[] = {
    {2506, u"#7382", false, 0, 0, 0, 0},
    {2507, u"#7383", true, 0, 1, 1, 1},
    {2508, u"#7373", false, 0, 0, 0, 0},
    {2509, u"#7372", false, 0, 0, 0, 0},
    {2510, u"#7374", false, 0, 0, 0, 0},
    {2511, u"#7375", false, 0, 0, 0, 0},
    {2512, u"#7376", true, 0, 0, 80, 10},
    {2513, u"#7377", true, 0, 12, 80, 10},
    {2514, u"#7378", true, 0, 24, 80, 10},
    {2515, u"", true, 0, 0, 0, 1},
    {2516, u"...", false, 0, 0, 0, 0},
    {2517, u"#7368", false, 0, 0, 0, 0},
    {2518, u"#7370", false, 0, 0, 0, 0},
    {2519, u"#7369", false, 0, 0, 0, 0},
    {2521, u"1,6,1,0,0,2520", false, 0, 0, 0, 0},
    {2524, u"#7371", false, 0, 0, 0, 0},
    {2525, u"#7361", false, 0, 0, 0, 0},
    {2526, u"#7362", true, 0, 1, 1, 1},
    {2527, u"#7363", true, 0, 2, 1, 1},
    {2531, u"1,3000,1,0,0,2530", false, 0, 0, 0, 0},
    {2533, u"10,400,10,2534,0,0,0,0,37", false, 0, 0, 0, 0},
    {2534, u"?", true, -29, 3, 30, 10},
    {2535, u"", true, 111, 160, 147, 85},
    {2536, u"", true, 20, 77, 23, 12},
    {2537, u"1,3600,1,1,1,2536", true, 43, 77, 12, 12},
    {2538, u"", true, 20, 102, 23, 12},
    {2539, u"0,3600,1,1,1,2538", true, 43, 102, 12, 12},
    {2540, u"", true, 20, 36, 223, 60},
    {2541, u"", true, 20, 61, 223, 60},
    {2544, u"", true, 27, 19, 30, 10},
    {2545, u"", true, 10, 33, 30, 10},
    {2546, u"", true, 29, 49, 30, 10},
    {2547, u"", true, 46, 33, 30, 10},
    {2549, u"", true, 140, 162, 24, 12},
    {2550, u"0,2000,1,3,1,2549", true, 164, 162, 12, 12},
    {2553, u"Use ASCII85 Coding for text and Fonts", true, 7, 190, 150, 13},
    {2578, u"", true, 138, 32, 28, 12},
    {2579, u"50,400,1,0,1,2578", true, 166, 32, 12, 12},
    {2587, u"10,100,1,0,1,2586", false, 0, 0, 0, 0},
    {2589, u"0,100,1,0,1,2588", false, 0, 0, 0, 0},
    {2592, u"50,400,1,0,0,2591", false, 0, 0, 0, 0},
    {2594, u"50,400,1,0,0,2593", false, 0, 0, 0, 0},
    {2596, u"50,400,1,0,0,2595", false, 0, 0, 0, 0},
};

}  // namespace velq::langres::test
