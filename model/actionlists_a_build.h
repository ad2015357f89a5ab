// Compile-time builders for the family-A action lists: each entry of a list is written as one
// call, and the operand records it needs are made once per distinct operand as constant objects.
//
//   Text<"%%EndProlog\n">()                  a text (flags as a second argument)
//   Snippet<8>()  Resource<7>()  Group<1>()  a built-in snippet, a PostScript resource, a PPD group
//   Select<"iPaperDest", "TRAY1", ...>()      a text chosen by the value of a field
//   Decimal<"iJobTimeout">()  FieldText<"szPassword">()  TitleText()
//
// Fields are named as in the layout; their part decides the location selector (document part:
// the settings image; printer-sticky and state parts: the part, offset within it), so the core
// finds the part from the control block's offsets whatever add-on parts sit in between.
#pragma once

#include <cstddef>
#include <string_view>

#include "model/devmode.h"
#include "model/fieldtable.h"
#include "model/mcb.h"
#include "model/action_list_format.h"

namespace velq::model::lists {

// A string literal as a template argument; the text is the literal without its NUL.
template <size_t N>
struct Lit {
  char s[N];
  consteval Lit(const char (&text)[N]) {
    for (size_t i = 0; i < N; ++i) s[i] = text[i];
  }
  static constexpr DWORD size() { return static_cast<DWORD>(N - 1); }
};

// Where a field of the layout lies, as a location selector and an offset.
struct Loc {
  INT selector;
  INT offset;
};
consteval Loc At(std::string_view name) {
  // By row, not by address: comparisons of addresses do not fold in every build.
  const size_t row = kLayout.IndexOf(name);
  if (row >= kLayout.count) throw "an action list names a field the layout does not have";
  const int offset = kLayout.fields[row].offset;
  switch (kLayout.PartOf(offset)) {
    case VALUEREF_PART_PRINTER: return Loc{ACTIONLOC_PRINTER, offset - kLayout.offsetPS};
    case VALUEREF_PART_STATE: return Loc{ACTIONLOC_STATE, offset - kLayout.offsetSS};
    default: return Loc{ACTIONLOC_SETTINGS, offset};
  }
}

// Text records.
template <Lit S, DWORD Flags>
inline constexpr ACTIONTEXT kText{0, S.s, 0, S.size(), Flags};
template <Lit S, DWORD Flags>
inline constexpr ACTIONTEXTREF kTextRef{&kText<S, Flags>};
template <DWORD N, DWORD Flags>
inline constexpr ACTIONTEXT kNumbered{0, nullptr, 0, N, Flags};
template <DWORD N, DWORD Flags>
inline constexpr ACTIONTEXTREF kNumberedRef{&kNumbered<N, Flags>};
template <INT Id>
inline constexpr ACTIONTEXT kResource{0, nullptr, Id, 0, 0};
template <INT Id>
inline constexpr ACTIONTEXTREF kResourceRef{&kResource<Id>};

template <Lit S, DWORD Flags = 0>
constexpr ACTIONENTRY Text() {
  return ActionText(&kTextRef<S, Flags>);
}
template <DWORD N, DWORD Flags = 0>
constexpr ACTIONENTRY Snippet() {
  return ActionSnippet(&kNumberedRef<N, Flags>);
}
template <DWORD N>
constexpr ACTIONENTRY Group() {
  return ActionListGroup(&kNumberedRef<N, 0>);
}
template <INT Id>
constexpr ACTIONENTRY Resource() {
  return ActionText(&kResourceRef<Id>);
}

// Select tables: one text per value, ended by the table end.
template <Lit... S>
inline constexpr ACTIONTEXT kTable[sizeof...(S) + 1] = {{0, S.s, 0, S.size(), 0}...,
                                                        {ACTIONTEXT_TABLE_END, nullptr, 0, 0, 0}};
template <Lit Field, Lit... S>
inline constexpr ACTIONSELECT kSelect{kTable<S...>, At(Field.s).selector, At(Field.s).offset};
template <Lit Field, Lit... S>
constexpr ACTIONENTRY Select() {
  return ActionSelect(&kSelect<Field, S...>);
}

// Values and texts of fields.
template <Lit Field>
inline constexpr ACTIONFIELD kField{0, At(Field.s).selector, At(Field.s).offset};
template <Lit Field>
constexpr ACTIONENTRY Decimal() {
  return ActionDecimal(&kField<Field>);
}
template <Lit Field>
constexpr ACTIONENTRY FieldText() {
  return ActionFieldText(&kField<Field>);
}
// The document title the core keeps in its PDEV.
inline constexpr ACTIONFIELD kTitleField{0, ACTIONLOC_PDEV, ACTIONPDEV_TITLE_OFFSET};
constexpr ACTIONENTRY TitleText() { return ActionFieldText(&kTitleField); }

// The model's write callback with an id and a value.
template <INT Id, INT Value>
inline constexpr ACTIONCALLBACK kCallback{0, Id, Value};
template <INT Id, INT Value>
constexpr ACTIONENTRY Callback() {
  return ActionCallback(&kCallback<Id, Value>);
}

// The watermark add-on's action with its operand.
template <INT Operand>
inline constexpr ACTIONADDON kWatermark{Operand, ADDON_ID_WATERMARK, 0};
template <INT Operand>
constexpr ACTIONENTRY Watermark() {
  return ActionAddOn(&kWatermark<Operand>);
}

}  // namespace velq::model::lists
