// The record loop: one record per call, read through the journal format library's parser and
// handed to its handler.
#include "player/bitmaps.h"
#include "player/objects.h"
#include "player/player.h"

namespace velq::player {

using namespace journal;

// Parses the record at qwRecordPos and moves the position to its end only on success. The bitmap
// sizes are handed to the parser only when the trailer has a bitmap list, otherwise it gets null.
int32_t LoadRecord(PlayerGlobals* g, Record& r) {
  const ParseContext ctx{g->journal.bytes, g->journal.trailer.bitmapListPos != 0 ? &g->journal.bitmapSizes : nullptr};
  ParseError e;
  if (!ParseRecord(ctx, g->qwRecordPos, g->qwRecordLimit, r, &e)) return FailParse(g, e);
  g->qwRecordPos = r.end;
  return g->iError;
}

// This record and the next three have no effect. LoadRecord has already stepped over them, so
// returning the unchanged error code lets the loop go on.
int32_t DebugRecord(PlayerGlobals* g, const Record&) { return g->iError; }
int32_t PageEscapeRecord(PlayerGlobals* g, const Record&) { return g->iError; }
int32_t DestroyObjectRecord(PlayerGlobals* g, const Record&) { return g->iError; }
int32_t EmbeddedFontRecord(PlayerGlobals* g, const Record&) { return g->iError; }

int32_t PageStartRecord(PlayerGlobals* g, const Record& r) {
  // Records 2 and 3 belong to the page summary, which no page reaches.
  return FailAt(g, 1, std::string("page.record: ") + std::string(RecordName(r.type)) + " inside a page", r.pos);
}

int32_t EndPageRecord(PlayerGlobals* g, const Record&) { return DoEndPage(g); }

// Returns 0 to let PlayerFunc continue and the kept error code to stop it. Until fDocHeadSeen is
// set, any type but JR_DOCHEAD is refused, so no other handler runs without the document head.
int32_t PlayRecord(PlayerGlobals* g, const Record& r) {
  if (!g->fDocHeadSeen && r.type != JR_DOCHEAD)
    return FailAt(g, 1, "dochead.first: the journal does not begin with record 1", r.pos);
  switch (r.type) {
    case JR_DEBUG: return DebugRecord(g, r);
    case JR_DOCHEAD: return DocHeadRecord(g, r);
    case JR_RESETDEV:
    case JR_PAGESTART: return PageStartRecord(g, r);
    case JR_JOBFINISH: return g->iError;  // skipped whole, its optional parts included
    case JR_ENDPAGE: return EndPageRecord(g, r);
    case 12:
    case 13:
    case 14: return DestroyObjectRecord(g, r);
    case JR_EMBEDDEDFONT: return EmbeddedFontRecord(g, r);
    case JR_PAGEESCAPE: return PageEscapeRecord(g, r);
    case JR_ESCAPE: return EscapeRecord(g, r.escape);
    case JR_CREATEBRUSH: return CreateBrushRecord(g, r);
    case JR_COSMETICPEN:
    case JR_GEOMETRICPEN: return CreatePenRecord(g, r);
    case JR_STROKEANDFILL: return StrokeAndFillRecord(g, r);
    case JR_STRETCHDIB: return StretchDIBRecord(g, r);
    case JR_DIBPALETTE: return DibPaletteRecord(g, r);
    case JR_DFONT:
    case JR_FONT: return CreateDFontRecord(g, r);
    case JR_EXTTEXTOUT: return ExtTextOutRecord(g, r);
    // Accepted and skipped, unlike an unknown type, which ends the job.
    case JR_WRITEDEV:
      return g->iError;
    default:
      return FailAt(g, 1, "record.unknown: record type " + std::to_string(r.type), r.pos);
  }
}

// One step of PlayerFunc's loop. An earlier error is returned before anything else is touched.
int32_t PlayTheNextRecord(PlayerGlobals* g) {
  if (g->iError != 0) return g->iError;
  // The stop request is looked at between records, so a record in progress is finished first. Code
  // 2 sets this end apart from the failures with code 1.
  if (g->fStopRequest.load()) return Fail(g, 2, "stop: the player was closed while playing");
  if (g->hdc != nullptr && g->fPageOpen == 0) {
    StartTheNextPage(g);
    // Starting a page can also find the job done. That returns 0 without reading a record and
    // leaves the end to PlayerDone.
    if (g->iError != 0 || g->fDone != 0) return g->iError;
  }
  Record r;
  if (LoadRecord(g, r) != 0) return g->iError;
  return PlayRecord(g, r);
}

}  // namespace velq::player
