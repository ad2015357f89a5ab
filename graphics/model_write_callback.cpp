// The rendering side's write callback.
#include "graphics/model_write_callback.h"

#include <cstring>

#include "model/condition.h"
#include "model/valueref.h"

namespace {

// Answers an action list's write request by id, rewriting related settings of the DEVMODE as a
// side effect. The callback locates each setting through a Field, which is tested before use, so a
// setting the block cannot place is skipped. No state is kept between calls; what a repeated call
// does depends on the settings alone.
constexpr SHORT kUserDefinedPaper = 256;

// A 32-bit field of the settings by its layout name, located through the block's offsets.
class Field {
 public:
  Field(_MCB* mcb, _CDEVMODE* dm, VALUEREF ref) : p_(static_cast<BYTE*>(GetDevmodeEntry(mcb, dm, ref))) {}
  bool ok() const { return p_ != nullptr; }
  // Call only after ok() is true; memcpy lets the field sit at any alignment.
  INT get() const {
    INT v;
    std::memcpy(&v, p_, sizeof v);
    return v;
  }
  void set(INT v) const { std::memcpy(p_, &v, sizeof v); }

 private:
  BYTE* p_;
};

constexpr VALUEREF kDuplex = velq::model::cond::Ref(velq::model::kLayout, "iDuplex");
constexpr VALUEREF kSSDuplex = velq::model::cond::Ref(velq::model::kLayout, "SSDuplex");
constexpr VALUEREF kSSBooklet = velq::model::cond::Ref(velq::model::kLayout, "SSBooklet");
constexpr VALUEREF kPSPaperWidth = velq::model::cond::Ref(velq::model::kLayout, "iPSPaperWidth");
constexpr VALUEREF kPSPaperLength = velq::model::cond::Ref(velq::model::kLayout, "iPSPaperLength");

// Tenths of a millimetre to points, rounded (72 / 254, integer division toward zero).
INT ToPoints(SHORT tenths) { return (static_cast<INT>(tenths) * 72 + 127) / 254; }

}  // namespace

INT ModelWriteCallBack(_MCB* mcb, void*, _CDEVMODE* dm, INT id, INT value, INT) {
  if (mcb == nullptr || dm == nullptr) return id == MODELWRITE_CUSTOM_PAPER ? value : id;
  switch (id) {
    case MODELWRITE_CUSTOM_PAPER: {
      // A nonzero value goes back unchanged, before any setting is touched.
      if (value != 0 || dm->dm.dmPaperSize != kUserDefinedPaper) return value;
      const Field width(mcb, dm, kPSPaperWidth), length(mcb, dm, kPSPaperLength);
      // A width of 2100 gives (151200 + 127) / 254 = 595 points, and a length of 2970 gives 842.
      if (width.ok()) width.set(ToPoints(dm->dm.dmPaperWidth));
      if (length.ok()) length.set(ToPoints(dm->dm.dmPaperLength));
      return 0;
    }
    case MODELWRITE_BOOKLET: {
      const Field booklet(mcb, dm, kSSBooklet);
      if (!booklet.ok() || booklet.get() != 1) return MODELWRITE_BOOKLET;
      const Field duplex(mcb, dm, kDuplex), ssDuplex(mcb, dm, kSSDuplex);
      if (duplex.ok()) duplex.set(3);
      if (ssDuplex.ok()) ssDuplex.set(3);
      // Clearing the booklet flag makes the change happen once: a second call finds 0 here and
      // answers 3333 instead of 3.
      booklet.set(0);
      return 3;
    }
    default:
      return id;
  }
}
