// ModelMergeEnvironment: public fields by the request mask, the private part of this driver's
// current and old layouts, markers, foreign and short DEVMODEs, and the repair of what it takes
// over. Every input lies in a buffer of exactly its declared size.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/devmode_validate.h"
#include "tests/model/model_fixture.h"
#include "tests/support/devmode_corruptor.h"

namespace {

using velq::model::test::Image;
using velq::model::test::ModelFixture;
using velq::model::test::Name;
using velq::model::test::SetName;
using velq::test::DevmodeBuffer;

// Each test shapes an input DEVMODE as raw bytes, merges it into an output image and checks which
// values arrived. Inputs start from the fixture block's default, either with the document part or
// cut to the public part, and are then damaged field by field. The iStaple field serves as a probe
// in several tests: the default is 0 and the input says 2, so the output tells whether the private
// part was taken. The request mask of the input decides about public fields, so tests of the
// private part often set it to 0.
class Merge : public ModelFixture {
 protected:
  // The base fixture is set up first, before a block is built on it. A failed ASSERT here keeps
  // the test body from running with a null block.
  void SetUp() override {
    ModelFixture::SetUp();
    mcb_ = Build();
    ASSERT_NE(mcb_, nullptr);
  }
  // The default as an application holds it: public part and document part.
  std::vector<BYTE> Stored() const {
    const BYTE* p = reinterpret_cast<const BYTE*>(mcb_->lpDefaultDM);
    // The copy ends at the printer part, byte 2396, so printer and state values never come in
    // through the input; they stay those of the output image.
    return std::vector<BYTE>(p, p + mcb_->iOffsetPS);
  }
  // Only the public part.
  std::vector<BYTE> PublicOnly() const {
    std::vector<BYTE> b = Stored();
    b.resize(220);
    // The header must agree with the shortened buffer: with the old value it would still announce
    // 2176 private bytes that are no longer there.
    Dm(b).dmDriverExtra = 0;
    return b;
  }
  // The reference points into the vector's storage, so a resize that reallocates makes it dangle.
  // Call it again after resizing. The vector must be large enough for the field that is touched.
  static DEVMODEW& Dm(std::vector<BYTE>& b) { return *reinterpret_cast<DEVMODEW*>(b.data()); }
  // Copies the value byte by byte, so the offset needs no alignment, but offset + 4 must not pass
  // the end of the buffer.
  static void Put(std::vector<BYTE>& b, size_t offset, INT v) { std::memcpy(b.data() + offset, &v, sizeof v); }
  INT MergeInto(Image& out, const std::vector<BYTE>& in) {
    const DevmodeBuffer buffer(in);
    return ModelMergeEnvironment(mcb_.get(), out.get(), buffer.get());
  }
  velq::test::McbPtr mcb_;
};

// Each case requests at most one field. An accepted value arrives together with its mask bit; a
// refused one leaves a usable value and no bit. For example, 5000 copies become 999 and DM_COPIES
// stays clear, so a caller can tell a granted value from a replaced one. Resolution also sets
// DM_PRINTQUALITY, even when the asked value is not offered.
TEST_F(Merge, PublicFieldsByTheRequestMask) {
  struct Case {
    const char* what;
    DWORD request;
    // A pointer to member lets one loop set and read back a different field in each case.
    SHORT DEVMODEW::*field;
    SHORT value;
    INT duplexUnit;
    DWORD outFields;
    SHORT result;
    DWORD bitsAdded;   // must be in the result mask
    DWORD bitsAbsent;  // must not be
  } cases[] = {
      {"orientation", DM_ORIENTATION, &DEVMODEW::dmOrientation, 2, 1, 0, 2, DM_ORIENTATION, 0},
      {"orientation outside the map", DM_ORIENTATION, &DEVMODEW::dmOrientation, 7, 1, 0, 1, 0, DM_ORIENTATION},
      {"not requested", 0, &DEVMODEW::dmOrientation, 2, 1, 0, 1, 0, DM_ORIENTATION},
      {"copies 0", DM_COPIES, &DEVMODEW::dmCopies, 0, 1, 0, 1, 0, DM_COPIES},
      {"copies 5", DM_COPIES, &DEVMODEW::dmCopies, 5, 1, 0, 5, DM_COPIES, 0},
      {"copies above the limit", DM_COPIES, &DEVMODEW::dmCopies, 5000, 1, 0, 999, 0, DM_COPIES},
      {"source", DM_DEFAULTSOURCE, &DEVMODEW::dmDefaultSource, 4, 1, 0, 4, DM_DEFAULTSOURCE, 0},
      {"source without its drawer", DM_DEFAULTSOURCE, &DEVMODEW::dmDefaultSource, 2, 1, 0, 7, 0, DM_DEFAULTSOURCE},
      {"colour", DM_COLOR, &DEVMODEW::dmColor, 2, 1, 0, 2, DM_COLOR, 0},
      {"duplex", DM_DUPLEX, &DEVMODEW::dmDuplex, 2, 1, 0, 2, DM_DUPLEX, 0},
      {"duplex without the unit", DM_DUPLEX, &DEVMODEW::dmDuplex, 2, 0, 0xF703, 1, 0, DM_DUPLEX},
      {"TrueType", DM_TTOPTION, &DEVMODEW::dmTTOption, 2, 1, 0, 2, DM_TTOPTION, 0},
      {"scale unchecked", DM_SCALE, &DEVMODEW::dmScale, -5, 1, 0, -5, DM_SCALE, 0},
      {"resolution", DM_YRESOLUTION, &DEVMODEW::dmYResolution, 600, 1, 0, 600, DM_YRESOLUTION | DM_PRINTQUALITY, 0},
      {"resolution not offered", DM_YRESOLUTION, &DEVMODEW::dmYResolution, 300, 1, 0, 600, DM_PRINTQUALITY,
       DM_YRESOLUTION},
      {"collate", DM_COLLATE, &DEVMODEW::dmCollate, 1, 1, 0, 1, DM_COLLATE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> in = PublicOnly();
    Dm(in).dmFields = c.request;
    Dm(in).*c.field = c.value;
    Image out(mcb_.get());
    out->iDuplexUnit = c.duplexUnit;
    // Most cases start from an empty mask, so a bit found later was set by the merge. The case
    // without a duplex unit starts with 0xF703, where DM_DUPLEX is already set, and so shows that
    // the merge also clears a bit.
    out->dm.dmFields = c.outFields;
    EXPECT_EQ(MergeInto(out, in), 3);
    EXPECT_EQ(out->dm.*c.field, c.result);
    EXPECT_EQ(out->dm.dmFields & c.bitsAdded, c.bitsAdded);
    EXPECT_EQ(out->dm.dmFields & c.bitsAbsent, 0u);
    // Must hold for refused requests as well: a bad input value may not leave the output invalid.
    EXPECT_TRUE(IsValidDevmode(mcb_.get(), out.get(), static_cast<DWORD>(out.size())));
  }
}

// Paper can be asked for by code, by form name or by size, and the code and form name of the
// result always agree once a paper is taken. A size needs both width and length: 2100 by 2970
// gives the custom paper 256, not the A4 code, and width alone changes nothing. An unknown code
// keeps the current row but still reports the paper bits.
TEST_F(Merge, PaperFields) {
  struct Case {
    const char* what;
    DWORD request;
    SHORT code;
    std::u16string form;
    SHORT width, length;
    SHORT result;
    std::u16string resultForm;
    DWORD bits;
  } cases[] = {
      {"code", DM_PAPERSIZE, 8, u"", 0, 0, 8, u"A3", DM_PAPERSIZE | DM_FORMNAME},
      {"form name", DM_FORMNAME, 0, u"B5", 0, 0, 13, u"B5", DM_PAPERSIZE | DM_FORMNAME},
      {"size", DM_PAPERWIDTH | DM_PAPERLENGTH, 0, u"", 2100, 2970, 256, u"Custom Paper Size", 0x1000E},
      {"width alone is no paper", DM_PAPERWIDTH, 0, u"", 2100, 2970, 1, u"", 0},
      {"unknown code: the current row", DM_PAPERSIZE, 999, u"", 0, 0, 1, u"Letter", DM_PAPERSIZE | DM_FORMNAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> in = PublicOnly();
    Dm(in).dmFields = c.request;
    Dm(in).dmPaperSize = c.code;
    SetName(Dm(in).dmFormName, c.form);
    Dm(in).dmPaperWidth = c.width;
    Dm(in).dmPaperLength = c.length;
    Image out(mcb_.get());
    out->dm.dmFields = 0;
    MergeInto(out, in);
    EXPECT_EQ(out->dm.dmPaperSize, c.result);
    EXPECT_EQ(Name(out->dm.dmFormName), c.resultForm);
    // The mask 0x1000E covers form name, paper width, paper length and paper size, so the
    // comparison also catches a bit that should not be there.
    EXPECT_EQ(out->dm.dmFields & 0x1000Eu, c.bits);
  }
}

// A paper the model cannot take falls back to a usable one, and the fallback is taken with its
// field bits: the merged DEVMODE names its paper.
TEST_F(Merge, APaperFallbackKeepsItsFieldBits) {
  // The two codes fail for different reasons: 260 needs the copier disk that is switched off
  // below, while 999 is in no row of the paper table.
  for (const SHORT code : {SHORT{260}, SHORT{999}}) {
    SCOPED_TRACE(code);
    std::vector<BYTE> in = PublicOnly();
    Dm(in).dmFields = DM_PAPERSIZE;
    Dm(in).dmPaperSize = code;
    Image out(mcb_.get());
    // Set on the output, because the printer part that holds the installed options is not in the
    // input.
    out->iCopierHDD = 0;  // no booklet papers
    out->dm.dmFields = 0;
    MergeInto(out, in);
    EXPECT_EQ(out->dm.dmPaperSize, 1);
    EXPECT_EQ(out->dm.dmFields & (DM_PAPERSIZE | DM_FORMNAME), DM_PAPERSIZE | DM_FORMNAME);
  }
}

// One exact marker out of three is enough, whichever it is. The last case has three near misses,
// each off by one, and is refused. When the part is taken its markers come along unrepaired, so a
// 0 in iDevModeCheck2 arrives as 0; otherwise the output keeps 222.
TEST_F(Merge, ThePrivatePartNeedsOneMarker) {
  struct Case {
    INT check1, check2, check3;
    bool taken;
  } cases[] = {{111, 222, 333, true}, {0, 222, 0, true}, {111, 0, 0, true},
               {0, 0, 333, true},     {0, 0, 0, false},  {112, 221, 334, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.check1 << "/" << c.check2 << "/" << c.check3);
    std::vector<BYTE> in = Stored();
    Dm(in).dmFields = 0;
    Put(in, offsetof(_CDEVMODE, iStaple), 2);
    Put(in, offsetof(_CDEVMODE, iDevModeCheck1), c.check1);
    Put(in, offsetof(_CDEVMODE, iDevModeCheck2), c.check2);
    Put(in, offsetof(_CDEVMODE, iDevModeCheck3), c.check3);
    Image out(mcb_.get());
    MergeInto(out, in);
    EXPECT_EQ(out->iStaple, c.taken ? 2 : 0);
    EXPECT_EQ(out->iDevModeCheck2, c.taken ? c.check2 : 222);
  }
}

// The markers are intact in these inputs, so it is the changed version, model index, size or
// header field alone that keeps the private part out.
TEST_F(Merge, AForeignPrivatePartIsIgnored) {
  struct Case {
    const char* what;
    size_t offset;
    INT value;
  } cases[] = {
      {"private version", offsetof(_CDEVMODE, iVersion), 2},
      {"another model", offsetof(_CDEVMODE, iPrinterIndex), 1},
      {"private size", offsetof(_CDEVMODE, iPrivateDevmodeSize), 3160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> in = Stored();
    Put(in, offsetof(_CDEVMODE, iStaple), 2);
    Put(in, c.offset, c.value);
    Image out(mcb_.get());
    MergeInto(out, in);
    EXPECT_EQ(out->iStaple, 0);
  }
  // Public header fields that differ from the default's.
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    std::vector<BYTE> in = Stored();
    Put(in, offsetof(_CDEVMODE, iStaple), 2);
    if (variant == 0) Dm(in).dmDriverVersion = 1;
    if (variant == 1) Dm(in).dmSpecVersion = 0x400;
    if (variant == 2) {  // another driver's private data, shorter than ours
      // 220 public bytes plus 500 private bytes give 720, so the header describes the shortened
      // buffer correctly and the length of the private part is what differs.
      in.resize(720);
      Dm(in).dmDriverExtra = 500;
    }
    Image out(mcb_.get());
    MergeInto(out, in);
    EXPECT_EQ(out->iStaple, 0);
  }
}

// The old public part is 100 bytes and ends just before dmCollate. Its private part is 120 bytes
// longer, and 100 + 2296 is again 2396, so the document fields lie at the same offsets as today.
// Copies lies inside the old part and is taken.
TEST_F(Merge, TheOldLayoutIsTakenWithItsShorterMask) {
  std::vector<BYTE> in = Stored();
  DEVMODEW& d = Dm(in);
  d.dmSpecVersion = 0x30A;
  d.dmSize = 100;
  d.dmDriverExtra = 2176 + 120;
  d.dmFields = DM_COPIES | DM_COLLATE | DM_FORMNAME;
  d.dmCopies = 3;
  // These bytes stand where the current layout has dmCollate and dmFormName, both named in the
  // mask. Reading them as fields would give a form name made of the letter A.
  std::memset(in.data() + 100, 'A', 120);  // the old layout's bytes before the document part
  Put(in, offsetof(_CDEVMODE, iStaple), 2);
  Image out(mcb_.get());
  MergeInto(out, in);
  EXPECT_EQ(out->iStaple, 2);
  EXPECT_EQ(out->dm.dmCopies, 3);
  EXPECT_NE(out->dm.dmFields & DM_COPIES, 0u);
  EXPECT_EQ(Name(out->dm.dmFormName), u"Letter");  // validation rewrote what the old bytes held
  EXPECT_TRUE(IsValidDevmode(mcb_.get(), out.get(), static_cast<DWORD>(out.size())));
}

TEST_F(Merge, ShortInputsAreReadWithinTheirSize) {
  // An old public part without a private part: its mask names fields it does not hold.
  std::vector<BYTE> old = PublicOnly();
  old.resize(100);
  Dm(old).dmSize = 100;
  Dm(old).dmFields = DM_COPIES | DM_COLLATE | DM_FORMNAME | DM_ICMMETHOD;
  Dm(old).dmCopies = 4;
  Image out(mcb_.get());
  // Set to a value that the input cannot supply, so the later check shows that the field was left
  // alone and not read from past byte 100.
  out->dm.dmCollate = 1;
  MergeInto(out, old);
  EXPECT_EQ(out->dm.dmCopies, 4);
  EXPECT_EQ(out->dm.dmCollate, 1);
  // Public parts that end before or within the field mask carry no fields.
  for (WORD size : {0, 68, 72, 75}) {
    SCOPED_TRACE(size);
    std::vector<BYTE> in = PublicOnly();
    Dm(in).dmFields = 0xFFFFFFFFu;
    Dm(in).dmOrientation = 2;
    Dm(in).dmSize = size;
    // The fields above are written while the vector is still long enough, and then it is cut. It
    // keeps at least 72 bytes, which hold the header up to dmDriverExtra. The mask lies in bytes
    // 72 to 75, so a size of 75 cuts off its last byte.
    in.resize(std::max<size_t>(size, 72));
    Image result(mcb_.get());
    MergeInto(result, in);
    EXPECT_EQ(result->dm.dmOrientation, 1);
  }
  // Exactly the public part up to dmFields and dmOrientation.
  std::vector<BYTE> tiny = PublicOnly();
  // The orientation lies in bytes 76 and 77, so 78 is the smallest size that carries it. The full
  // mask also names later fields, which must not be read.
  tiny.resize(78);
  Dm(tiny).dmSize = 78;
  Dm(tiny).dmFields = 0xFFFFFFFFu;
  Dm(tiny).dmOrientation = 2;
  Image result(mcb_.get());
  MergeInto(result, tiny);
  EXPECT_EQ(result->dm.dmOrientation, 2);
}

// Layout fields come from the block and never from the input, since a wrong size or offset would
// lead later reads out of the buffer. Other values are brought into range by kind: a bad choice
// goes back to the default, while a bad number moves to the nearest bound, as 100000 copies become
// 999 and a width of -5 becomes 0.
TEST_F(Merge, WhatIsTakenOverIsStampedAndHeldToItsRange) {
  std::vector<BYTE> in = Stored();
  Dm(in).dmFields = 0;
  // Offsets, told apart by the second letter of the name, get a huge positive value; sizes and the
  // add-on count get -1.
  for (const char* name : {"iPublicDevmodeSize", "iCompleteDevmodeSize", "iOffsetPS", "iOffsetSS", "iNumberOfAddOns"})
    Put(in, velq::model::kLayout.Find(name)->offset, name[1] == 'O' ? 0x7FFFFFF0 : -1);
  Put(in, offsetof(_CDEVMODE, iMultiImage), 99);
  Put(in, offsetof(_CDEVMODE, iStaple), -1);
  Put(in, offsetof(_CDEVMODE, iCopies), 100000);
  Put(in, offsetof(_CDEVMODE, iPaperWidth), -5);
  Put(in, offsetof(_CDEVMODE, iPaperSize), 4000);
  // Both strings fill their arrays without a terminator. The merge must end them in the last
  // element, at 87 and 259, and keep what comes before.
  std::memset(in.data() + offsetof(_CDEVMODE, szUserName), 'U', 88);
  std::fill_n(reinterpret_cast<WCHAR*>(in.data() + offsetof(_CDEVMODE, szFileName)), 260, u'F');
  Image out(mcb_.get());
  MergeInto(out, in);
  EXPECT_EQ(out->iPublicDevmodeSize, 2396);
  EXPECT_EQ(out->iCompleteDevmodeSize, 4252);
  EXPECT_EQ(out->iOffsetPS, 2396);
  EXPECT_EQ(out->iOffsetSS, 3160);
  EXPECT_EQ(out->iNumberOfAddOns, 1);
  EXPECT_EQ(out->iMultiImage, 0);  // enumerations take the model default
  EXPECT_EQ(out->iStaple, 0);
  EXPECT_EQ(out->iPaperSize, 0);
  EXPECT_EQ(out->iCopies, 999);  // numbers the nearest bound
  EXPECT_EQ(out->iPaperWidth, 0);
  EXPECT_EQ(out->szUserName[0], 'U');
  EXPECT_EQ(out->szUserName[87], 0);
  EXPECT_EQ(out->szFileName[258], u'F');
  EXPECT_EQ(out->szFileName[259], 0);
  EXPECT_TRUE(IsValidDevmode(mcb_.get(), out.get(), static_cast<DWORD>(out.size())));
}

// An output with a foreign spec version is not trusted field by field: it is replaced by the
// default before the merge. The input asks for nothing, so the values checked here can come from
// that reset alone.
TEST_F(Merge, AnOutputOfAnotherSpecVersionStartsFromTheDefault) {
  Image out(mcb_.get());
  out->dm.dmSpecVersion = 0x30A;
  out->dm.dmOrientation = 77;
  out->iStaple = 4;
  std::vector<BYTE> in = PublicOnly();
  Dm(in).dmFields = 0;
  MergeInto(out, in);
  EXPECT_EQ(out->dm.dmSpecVersion, 0x401);
  EXPECT_EQ(out->dm.dmOrientation, 1);
  EXPECT_EQ(out->iStaple, 0);
}

}  // namespace
