// The driver's complete DEVMODE `_CDEVMODE`: the public DEVMODEW followed by the document-sticky,
// printer-sticky and state parts. It is a stored format: every field sits at a fixed offset,
// checked against the layout's X-list (model/devmode_a_fields.h).
//
// A family's struct and field table (kFieldsA, kLayoutA) are generated from its X-list by
// model/devmode_layout.inc; `Meanings`, `ModelGetOffsetUICB`, condition programs and the
// model-data checks all read the layout through the field table. Another family is another X-list
// and another inclusion of that file.
#pragma once

#include <cstddef>

#include "model/colorrecords.h"
#include "model/devmode_a_fields.h"
#include "model/fieldtable.h"
#include "platform/base/devmode.h"

namespace velq::model {

// The storage type of a field of a given kind and character count.
template <FieldKind K, size_t N>
struct FieldStorage;
template <size_t N> struct FieldStorage<FieldKind::Short, N> { using type = SHORT; };
template <size_t N> struct FieldStorage<FieldKind::Bool, N> { using type = BOOL; };
template <size_t N> struct FieldStorage<FieldKind::Dword, N> { using type = DWORD; };
template <size_t N> struct FieldStorage<FieldKind::Int, N> { using type = INT; };
template <size_t N> struct FieldStorage<FieldKind::Path, N> { using type = WCHAR[N]; };
template <size_t N> struct FieldStorage<FieldKind::PathHandle, N> { using type = INT; };
// A stored 32-bit token, never a native pointer (the image leaves the process).
template <size_t N> struct FieldStorage<FieldKind::Pointer, N> { using type = DWORD; };
template <size_t N> struct FieldStorage<FieldKind::ColorAdjust, N> { using type = CDM_COLORADJUSTMENT; };
template <size_t N> struct FieldStorage<FieldKind::Halftone, N> { using type = CDM_DEVHTINFO; };
template <size_t N> struct FieldStorage<FieldKind::Chars, N> { using type = CHAR[N]; };
template <size_t N> struct FieldStorage<FieldKind::CharRun, N> { using type = CHAR[N]; };
template <size_t N> struct FieldStorage<FieldKind::WChars, N> { using type = WCHAR[N]; };

constexpr uint8_t MeaningsEntriesOf(FieldKind k, size_t count) {
  return static_cast<uint8_t>(k == FieldKind::CharRun ? count / 4 : 1);
}

}  // namespace velq::model

// Family A: 4,252 bytes. `dm` is the public part; the private fields follow it in order.
#define VELQ_CDM_TYPE _CDEVMODE_A
#define VELQ_CDM_PUBLIC VELQ_CDEVMODE_A_PUBLIC
#define VELQ_CDM_DOCUMENT VELQ_CDEVMODE_A_DOCUMENT
#define VELQ_CDM_PRINTER VELQ_CDEVMODE_A_PRINTER
#define VELQ_CDM_STATE VELQ_CDEVMODE_A_STATE
#define VELQ_CDM_FIELDS kFieldsA
#include "model/devmode_layout.inc"

static_assert(sizeof(_CDEVMODE_A) == 4252, "family-A _CDEVMODE is 4,252 bytes");
static_assert(offsetof(_CDEVMODE_A, iDuplexUnit) == 2396 && offsetof(_CDEVMODE_A, iPrinterClass) == 3160);

namespace velq::model {
inline constexpr DevmodeLayout kLayoutA{kFieldsA, sizeof(kFieldsA) / sizeof(kFieldsA[0]), 220, 2396, 3160, 4252};
static_assert(kLayoutA.MeaningsCount() == 396, "family-A Meanings has 396 entries");
}  // namespace velq::model

// The layout this build of the model layer serves. A family-B build selects its own struct and
// layout here; the code of the model layer only uses these two names.
typedef _CDEVMODE_A _CDEVMODE;
namespace velq::model {
inline constexpr const DevmodeLayout& kLayout = kLayoutA;
}

// The fixed sizes of the family-A parts.
#define CDM_PUBLIC_SIZE 220
#define CDM_A_OFFSET_PS 2396
#define CDM_A_OFFSET_SS 3160
#define CDM_A_COMPLETE_SIZE 4252

// Markers at the end of the document part.
#define CDM_CHECK1 111
#define CDM_CHECK2 222
#define CDM_CHECK3 333
