// The shared header of the PostScript core's per-device record: the fields that the graphics DLL
// and the job-finishing core read. Every PDEV the core hands out starts with this record, so a
// pointer to the PDEV is a pointer to its header.
#pragma once

#include <cstddef>

#include "model/action_list_format.h"
#include "model/mcb.h"
#include "platform/base/types.h"
#include "platform/engine/ddi_objects.h"

struct _COREFUNCTABLE;
struct _PDEVHEADER;

// The value of both signature words.
#define PDEV_SIGNATURE 0x51565Au  // 'QVZ'

// The document title: up to 158 characters of the StartDoc name in 8-bit characters, a NUL, and
// one byte of padding.
#define PDEV_TITLE_SIZE ACTIONPDEV_TITLE_SIZE

// Job modes (iJobFinishType, setting 3106).
#define JOBFINISH_NONE 0      // plain PostScript
#define JOBFINISH_RECORDED 1  // recorded by the job-finishing core
#define JOBFINISH_REPLAY 2    // replay of a journal

// The page geometry in the units of the model's paper table (model data 38).
typedef struct _PAPERGEOMETRY {
  INT iPaperWidth;
  INT iPaperLength;
  INT iImageableWidth;
  INT iImageableLength;
  INT iLeft;  // left and top offsets of the imageable area
  INT iTop;
} PAPERGEOMETRY;
static_assert(sizeof(PAPERGEOMETRY) == 24);

// The model's generic callback is asked code MODEL_QUERY_PAPER_GEOMETRY with this record (as its
// data argument) for a paper its table does not have; an answer of 1 means Geometry was filled.
#define MODEL_QUERY_PAPER_GEOMETRY 2
typedef struct _PAPERGEOMETRYQUERY {
  PAPERGEOMETRY Geometry;
  _CDEVMODE* lpDevmode;  // the job's settings
} PAPERGEOMETRYQUERY;

// The output entry for model and add-on code: the bytes go into the job in PostScript mode.
typedef BOOL (*PFN_PDLWRITEDEV)(struct _PDEVHEADER* pdev, DWORD ignored, const void* data, DWORD length);

typedef struct _PDEVHEADER {
  DWORD dwSignature;                       // PDEV_SIGNATURE
  _MCB* lpMCB;                             // the block slot 0 was given
  const struct _COREFUNCTABLE* lpFuncTable;  // the table the graphics DLL's hooks call
  INT iDevmodeOffset;                      // the job copy, from the start of the PDEV
  INT iPrtStickyOffset;                    // the job copy's printer-sticky part
  INT iDevmodeSize;                        // iCompleteDevmodeSize of the block
  INT iShadowDevmodeOffset;                // the shadow copy
  PAPERGEOMETRY PaperGeometry;
  PFN_PDLWRITEDEV pfnWriteDev;             // replaced by the job-finishing core while it records
  INT iPageCount;                          // physical pages started in the job
  BOOL fJobCancelled;                      // set by the job-finishing core's cancel escape
  CHAR szTitle[PDEV_TITLE_SIZE];
  HANDLE hPrinter;                         // the printer handle given to slot 0
  void* lpJobFinishState;
  INT iJobFinishType;                      // JOBFINISH_*
  _CDEVMODE* lpDevmode;                    // the job copy
  SURFOBJ* psoCurrent;
  SIZEL szlPageDevice;                     // the imageable area in device units (the surface's size)
} PDEVHEADER;

// The byte offset of the document title in a PDEV: the place that action lists name with the
// location selector of the PDEV.
#define PDEV_TITLE_OFFSET (static_cast<INT>(offsetof(PDEVHEADER, szTitle)))
static_assert(PDEV_TITLE_OFFSET == ACTIONPDEV_TITLE_OFFSET, "the action lists name the title there");
