// The action-list format: the small programs in the model data that decide what the job stream
// holds around the drawing (job header, DSC comments, setup, page frames). A list is an array of
// entries {opcode, operand}; it ends with ACTION_END (the end of the whole run) or, for a
// sub-list, ACTION_RETURN. The operand is a pointer to one of the operand records below unless the
// opcode says otherwise.
//
// Model data build lists at compile time with the helpers at the end of this header. The PostScript
// core interprets the whole format; the job-finishing core a subset.
#pragma once

#include "model/modeldata.h"
#include "platform/base/types.h"

// Opcodes.
#define ACTION_RETURN 0      // back to the entry after the one that called the sub-list
#define ACTION_END 1         // stop the whole run
#define ACTION_IF 2          // ACTIONCONDITION
#define ACTION_SNIPPET 3     // ACTIONTEXTREF: built-in snippet number dwLength
#define ACTION_ADDON 4       // ACTIONADDON
#define ACTION_TEXT 5        // ACTIONTEXTREF
#define ACTION_SELECT 6      // ACTIONSELECT
#define ACTION_DECIMAL 7     // ACTIONFIELD: the 32-bit value there in decimal
#define ACTION_FIELDTEXT 8   // ACTIONFIELD: the 8-bit text there
#define ACTION_CALLBACK 12   // ACTIONCALLBACK: the model's write callback
#define ACTION_LISTGROUP 13  // ACTIONTEXTREF: the model's list group number dwLength
#define ACTION_RECORD 17     // ACTIONRECORD: framed record and snapshot
#define ACTION_LOOP 18       // ACTIONLOOP
#define ACTION_CALL 19       // the operand is the sub-list
#define ACTION_FLAGS 20      // iValue: shadow-copy flags
#define ACTION_INJECT 25     // ACTIONINJECT

// ACTIONTEXT flags.
#define ACTIONTEXT_HEX 0x1u                // the text holds hex runs ("<...>")
#define ACTIONTEXT_OPEN_GUARD 0x100u       // the error-tolerant wrapper opens before the text
#define ACTIONTEXT_CLOSE_GUARD 0x200u      // and closes after it
#define ACTIONTEXT_NOT_ENCAPSULATED 0x400u // skipped while the job is encapsulated

// The first word of the entry that ends a select table.
#define ACTIONTEXT_TABLE_END (-1)

// Location selectors of a byte offset.
#define ACTIONLOC_PDEV 0      // the PDEV
#define ACTIONLOC_SETTINGS 1  // the settings image the list runs on (buffer A)
#define ACTIONLOC_PRINTER 2   // its printer-sticky part
#define ACTIONLOC_STATE 3     // its state part

// The places in the core's PDEV that lists name with ACTIONLOC_PDEV. The PDEV's header keeps its
// fields there (checked where the header is defined).
#define ACTIONPDEV_TITLE_OFFSET 80  // the document title, 8-bit characters ended by a NUL
#define ACTIONPDEV_TITLE_SIZE 160

// Values of ACTION_FLAGS.
#define ACTIONFLAG_SHADOW_AT_PAGE_START 0
#define ACTIONFLAG_NO_SHADOW_AT_PAGE_START 1
#define ACTIONFLAG_SHADOW_AT_PAGE_END 2
#define ACTIONFLAG_NO_SHADOW_AT_PAGE_END 3
#define ACTIONFLAG_SHADOW_AFTER_RECORD 4
#define ACTIONFLAG_NO_SHADOW_AFTER_RECORD 5
#define ACTIONFLAG_COPY_SHADOW_NOW 6
#define ACTIONFLAG_CLEAR_SHADOW_FLAGS 7

// Record kinds of ACTION_RECORD.
#define ACTIONRECORD_TEXT 0
#define ACTIONRECORD_PUSH_SNAPSHOT 1
#define ACTIONRECORD_PAGE_BREAK 2
#define ACTIONRECORD_DROP_SNAPSHOT 3
#define ACTIONRECORD_PLAY_SNAPSHOT 4
#define ACTIONRECORD_LIST_THEN_TEXT 5
#define ACTIONRECORD_FORGET_STATE 9
#define ACTIONRECORD_FLUSH 13
#define ACTIONRECORD_LIST_THEN_TEXT_17 17

struct ACTIONENTRY {
  DWORD dwOpcode;
  INT iValue;             // ACTION_FLAGS: the flag value
  const void* lpOperand;  // the operand record (ACTION_CALL: the sub-list)
};

typedef struct _ACTIONTEXT {
  INT iMarker;            // 0; ACTIONTEXT_TABLE_END ends a select table
  const CHAR* lpText;     // the text, or NULL
  INT iResourceId;        // without a text: a PostScript resource id 1-0xFFFF, or 0 for nothing
  DWORD dwLength;         // bytes of the text; snippets and list groups: their number
  DWORD dwFlags;          // ACTIONTEXT_*
} ACTIONTEXT;

typedef struct _ACTIONTEXTREF {
  const ACTIONTEXT* lpText;
} ACTIONTEXTREF;

typedef struct _ACTIONCONDITION {
  DEPPROGRAM lpCondition;
  const ACTIONENTRY* lpThen;
  const ACTIONENTRY* lpElse;
} ACTIONCONDITION;

typedef struct _ACTIONSELECT {
  const ACTIONTEXT* lpTable;  // ended by an entry whose iMarker is ACTIONTEXT_TABLE_END
  INT iSelector;
  INT iOffset;
} ACTIONSELECT;

typedef struct _ACTIONFIELD {
  INT iReserved;
  INT iSelector;
  INT iOffset;
} ACTIONFIELD;

typedef struct _ACTIONCALLBACK {
  INT iReserved;
  INT iId;
  INT iValue;
} ACTIONCALLBACK;

typedef struct _ACTIONADDON {
  INT iOperandA;
  INT iAddOnId;
  INT iOperandB;
} ACTIONADDON;

typedef struct _ACTIONRECORD {
  INT iKind;  // ACTIONRECORD_*
  INT iSelector;
  INT iOffset;
  INT iNumber;
  const ACTIONENTRY* lpSubList;
} ACTIONRECORD;

typedef struct _ACTIONLOOP {
  INT iSelector;  // the loop variable
  INT iOffset;
  DEPPROGRAM lpStart;
  INT iStep;
  DEPPROGRAM lpEnd;
  const ACTIONENTRY* lpBody;
} ACTIONLOOP;

typedef struct _ACTIONINJECT {
  INT iId;
  const ACTIONENTRY* lpAlternative;
} ACTIONINJECT;

// An add-on's action entry (ADDONFUNCTABLE::pfnAction), called by ACTION_ADDON.
typedef INT (*PFN_ADDONACTION)(_MCB* mcb, void* pdev, _CDEVMODE* dm, INT operandA, INT addOnId, INT operandB,
                               INT pageCount, void* documentPart, void* printerPart);

// Entries for lists written as constant data.
constexpr ACTIONENTRY ActionReturn() { return {ACTION_RETURN, 0, nullptr}; }
constexpr ACTIONENTRY ActionEnd() { return {ACTION_END, 0, nullptr}; }
constexpr ACTIONENTRY ActionIf(const ACTIONCONDITION* c) { return {ACTION_IF, 0, c}; }
constexpr ACTIONENTRY ActionSnippet(const ACTIONTEXTREF* r) { return {ACTION_SNIPPET, 0, r}; }
constexpr ACTIONENTRY ActionAddOn(const ACTIONADDON* a) { return {ACTION_ADDON, 0, a}; }
constexpr ACTIONENTRY ActionText(const ACTIONTEXTREF* r) { return {ACTION_TEXT, 0, r}; }
constexpr ACTIONENTRY ActionSelect(const ACTIONSELECT* s) { return {ACTION_SELECT, 0, s}; }
constexpr ACTIONENTRY ActionDecimal(const ACTIONFIELD* f) { return {ACTION_DECIMAL, 0, f}; }
constexpr ACTIONENTRY ActionFieldText(const ACTIONFIELD* f) { return {ACTION_FIELDTEXT, 0, f}; }
constexpr ACTIONENTRY ActionCallback(const ACTIONCALLBACK* c) { return {ACTION_CALLBACK, 0, c}; }
constexpr ACTIONENTRY ActionListGroup(const ACTIONTEXTREF* r) { return {ACTION_LISTGROUP, 0, r}; }
constexpr ACTIONENTRY ActionRecord(const ACTIONRECORD* r) { return {ACTION_RECORD, 0, r}; }
constexpr ACTIONENTRY ActionLoop(const ACTIONLOOP* l) { return {ACTION_LOOP, 0, l}; }
constexpr ACTIONENTRY ActionCall(const ACTIONENTRY* list) { return {ACTION_CALL, 0, list}; }
constexpr ACTIONENTRY ActionFlags(INT value) { return {ACTION_FLAGS, value, nullptr}; }
constexpr ACTIONENTRY ActionInject(const ACTIONINJECT* i) { return {ACTION_INJECT, 0, i}; }
