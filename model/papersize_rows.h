// The rows the paper-size engine works on: the model's PAPER rows, then the user papers. Shared by
// the engine's files; other code uses model/papersize.h.
#pragma once

#include "model/mcb.h"
#include "model/papersize.h"
#include "platform/base/types.h"

namespace velq::model::paper {

// The custom paper of a paper table.
inline constexpr INT kCustomCode = 256;

// One row as the engine needs it.
struct Row {
  INT code = 0;
  bool user = false;
  bool custom = false;  // the model row whose code is kCustomCode
  INT width = 0;        // portrait extents in paper-table units (custom: no size)
  INT length = 0;
  const PAPERINFO* info = nullptr;  // model rows
};

// The rows for one image: the model's papers and the user papers the printer behind `dm` has.
class Rows {
 public:
  Rows(const _MCB* mcb, _CDEVMODE* dm);

  INT ModelCount() const { return modelCount_; }
  INT Count() const { return modelCount_ + userCount_; }
  INT Unit() const { return unit_; }
  const _MCB* Block() const { return mcb_; }
  _CDEVMODE* Image() const { return dm_; }

  // FALSE for a row outside 0 .. Count() - 1.
  bool Get(INT row, Row* out) const;
  // A model row whose condition holds (extra: the caller's mode), or any user row.
  bool Usable(INT row, INT extra) const;
  // The first row with a code (model rows first), -1 when none.
  INT FindCode(INT code) const;
  // The first row whose name equals `name` (compared exactly within PAPER_NAME_CHARS characters;
  // a row without a name never matches), -1 when none.
  INT FindName(const WCHAR* name) const;
  // The custom row, -1 when the model has none.
  INT CustomRow() const;
  // The row's name into buffer[PAPER_NAME_CHARS]; its length.
  INT Name(INT row, WCHAR* buffer) const;

  // Custom-size limits in paper-table units, and as tenths of a millimetre.
  CUSTOMSIZE MinSize() const;
  CUSTOMSIZE MaxSize() const;
  INT ClampWidth(INT value, bool* clamped) const;
  INT ClampLength(INT value, bool* clamped) const;
  INT ClampWidthTenthMm(INT value, bool* clamped) const;
  INT ClampLengthTenthMm(INT value, bool* clamped) const;

 private:
  const _MCB* mcb_;
  _CDEVMODE* dm_;
  const MODELDATA* md_;
  INT modelCount_ = 0;
  INT userCount_ = 0;
  INT unit_ = 300;
};

// A paper size stored in a SHORT field of the public DEVMODE.
SHORT StoredSize(INT tenthMm);

// Writes a paper name into dmFormName, terminated and zero-padded.
void WriteFormName(_CDEVMODE* dm, const WCHAR* name);

}  // namespace velq::model::paper
