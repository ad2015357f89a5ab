// The strings of Velq2t1.DLL through LoadStringW against a table written from the library's
// string list: every text byte for byte in UTF-16, no string beyond the list, the buffer-size
// rules on texts with leading and trailing blanks, and the lengths the library's consumers hold.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "platform/base/errors.h"
#include "platform/resource/resource.h"
#include "tests/langres/velq2t1_library.h"

namespace velq::langres::test {
namespace {

struct Text {
  UINT id;
  const char16_t* text;
};

// The library's 418 strings.
const Text kStrings[] = {
    {700, u"velq2t.HLP"},
    {702, u"%s on %s"},
    {800, u"Job Finishing Player"},
    {801, u"TOBRELAY"},
    {802, u"Error"},
    {803, u"Printing File %s to port %s"},
    {804, u"Printing page %d of %d"},
    {805, u"Now re-insert the pages for Manual Duplexing"},
    {1001, u"PGPOLICY_DEF"},
    {1002, u"PGPOLICY_0"},
    {1003, u"PGPOLICY_1"},
    {1004, u"PGPOLICY_2"},
    {1005, u"PGPOLICY_3"},
    {1006, u"PGPOLICY_4"},
    {1007, u"PGPOLICY_5"},
    {1008, u"PGPOLICY_6"},
    {7000, u"Version 6.0.0 (Build:004)"},
    {7001, u" USA_ "},
    {7002, u"Main"},
    {7003, u"&Copies:"},
    {7004, u"Document Style"},
    {7005, u"&1-Sided"},
    {7006, u"2-Sided (&Book)"},
    {7007, u"2-Sided (&Tablet)"},
    {7008, u"Boo&klet Style"},
    {7009, u"Pa&mphlet Style"},
    {7010, u"Invoice on Letter"},
    {7011, u"Letter on Ledger"},
    {7012, u"A5 on A4"},
    {7013, u"A4 on A3"},
    {7014, u"B5 on B4"},
    {7015, u"Letter on Letter"},
    {7016, u"Ledger on Ledger"},
    {7017, u"A4 on A4"},
    {7018, u"A3 on A3"},
    {7019, u"B4 on B4"},
    {7020, u"Image Orientation"},
    {7021, u"&Portrait"},
    {7022, u"&Landscape"},
    {7023, u"&Staple:"},
    {7024, u"None"},
    {7025, u"1 Staple"},
    {7026, u"1 Staple(Left)"},
    {7027, u"1 Staple(Right)"},
    {7028, u"2 Staples"},
    {7029, u"2 Staples(Left)"},
    {7030, u"2 Staples(Right)"},
    {7031, u"2 Staples(Top)"},
    {7032, u"&N-Up Printing"},
    {7033, u" 1-Up"},
    {7034, u" 2-Up"},
    {7035, u" 4-Up"},
    {7036, u" 6-Up"},
    {7037, u" 8-Up"},
    {7038, u" 9-Up"},
    {7039, u"16-Up"},
    {7040, u"B&order"},
    {7041, u"&Defaults"},
    {7042, u"Paper"},
    {7043, u"&Paper Size"},
    {7044, u"F&it To Paper Size"},
    {7045, u"8 1/2 x 11 in"},
    {7046, u"8 1/2 x 14 in"},
    {7047, u"11 x 17 in"},
    {7048, u"7 1/4 X 10 1/2 in"},
    {7049, u"5 1/2 x 8 1/2 in"},
    {7050, u"8 1/2 x 13 in"},
    {7051, u"210 x 297 mm"},
    {7052, u"297 x 420 mm"},
    {7053, u"148 x 210 mm"},
    {7054, u"105 x 148 mm"},
    {7055, u"257 x 364 mm"},
    {7056, u"182 x 257 mm"},
    {7057, u"100 x 148 mm"},
    {7058, u"custom size"},
    {7059, u"8 1/2 x 11 in"},
    {7060, u"11 x 17 in"},
    {7061, u"210 x 297 mm"},
    {7062, u"297 x 420 mm"},
    {7063, u"257 x 364 mm"},
    {7064, u"8 1/2 x 11 in"},
    {7065, u"11 x 17 in"},
    {7066, u"210 x 297 mm"},
    {7067, u"297 x 420 mm"},
    {7068, u"257 x 364 mm"},
    {7069, u"128 x 182 mm"},
    {7070, u"Letter"},
    {7071, u"Legal"},
    {7072, u"Ledger"},
    {7073, u"Executive"},
    {7074, u"Invoice"},
    {7075, u"Foolscap"},
    {7076, u"A4"},
    {7077, u"A3"},
    {7078, u"A5"},
    {7079, u"A6"},
    {7080, u"B4"},
    {7081, u"B5"},
    {7082, u"Japanese Post Card"},
    {7083, u"Custom Paper Size"},
    {7084, u"Booklet Invoice on Letter"},
    {7085, u"Pamphlet Invoice on Letter"},
    {7086, u"Booklet Letter on Ledger"},
    {7087, u"Pamphlet Letter on Ledger"},
    {7088, u"Booklet A5 on A4"},
    {7089, u"Pamphlet A5 on A4"},
    {7090, u"Booklet A4 on A3"},
    {7091, u"Pamphlet A4 on A3"},
    {7092, u"Booklet B5 on B4"},
    {7093, u"Pamphlet B5 on B4"},
    {7094, u"Booklet Letter on Letter"},
    {7095, u"Pamphlet Letter on Letter"},
    {7096, u"Booklet Ledger on Ledger"},
    {7097, u"Pamphlet Ledger on Ledger"},
    {7098, u"Booklet A4 on A4"},
    {7099, u"Pamphlet A4 on A4"},
    {7100, u"Booklet A3 on A3"},
    {7101, u"Pamphlet A3 on A3"},
    {7102, u"Booklet B4 on B4"},
    {7103, u"Pamphlet B4 on B4"},
    {7104, u"B6"},
    {7105, u"&Fit To Page"},
    {7106, u"Print Letter on"},
    {7107, u"Print Legal on"},
    {7108, u"Print Ledger on"},
    {7109, u"Print Executive on"},
    {7110, u"Print Invoice on"},
    {7111, u"Print Foolscap on"},
    {7112, u"Print A4 on"},
    {7113, u"Print A3 on"},
    {7114, u"Print A5 on"},
    {7115, u"Print A6 on"},
    {7116, u"Print B4 on"},
    {7117, u"Print B5 on"},
    {7118, u"Print Japanese Post Card on"},
    {7119, u"Print Custom Size on"},
    {7120, u"&Output:"},
    {7121, u"Top Tray"},
    {7122, u"Second Tray"},
    {7123, u"Offset Tray"},
    {7124, u"Face &Up / Down:"},
    {7125, u"Face Down"},
    {7126, u"Face Up"},
    {7127, u"&Reverse Order"},
    {7128, u"&Defaults"},
    {7129, u"&Custom..."},
    {7130, u"Custom Paper"},
    {7131, u"Custom &Paper:"},
    {7132, u"[None]"},
    {7133, u"A&dd"},
    {7134, u"&Update"},
    {7135, u"D&elete"},
    {7136, u"Paper &Name:"},
    {7137, u"Untitled"},
    {7138, u"Size [0.1 mm.]"},
    {7139, u"Size [0.01 in.]"},
    {7140, u"&Width:"},
    {7141, u"&Length:"},
    {7142, u"Unit"},
    {7143, u"0.1 &millimeters"},
    {7144, u"0.01 &inches"},
    {7145, u"[1002 .. 2974]"},
    {7146, u"[394 .. 1171]"},
    {7147, u"[1482 .. 4322]"},
    {7148, u"[583 .. 1702]"},
    {7149, u"OK"},
    {7150, u"Cancel"},
    {7151, u"&Defaults"},
    {7152, u"Paper Selection"},
    {7153, u"Paper &Source:"},
    {7154, u"Auto Select"},
    {7155, u"Bypass Tray"},
    {7156, u"Bypass Tray(manual)"},
    {7157, u"Tray 1"},
    {7158, u"Tray 2"},
    {7159, u"Tray 3"},
    {7160, u"Tray 4"},
    {7161, u"Tray 5"},
    {7162, u"Large Capacity Tray"},
    {7163, u"Diff&erent Paper..."},
    {7164, u"Different Paper"},
    {7165, u"Different &1st Page"},
    {7166, u"&2-Sided"},
    {7167, u"Paper &Source:"},
    {7168, u"OK"},
    {7169, u"Cancel"},
    {7170, u"&Defaults"},
    {7171, u"&Transparency Inserts..."},
    {7172, u"Transparency Inserts"},
    {7173, u"&Transparency Inserts"},
    {7174, u"&Printed"},
    {7175, u"&Blank"},
    {7176, u"Paper &Source:"},
    {7177, u"OK"},
    {7178, u"Cancel"},
    {7179, u"&Defaults"},
    {7180, u"Advanced"},
    {7181, u"&Right Turning Pamphlet"},
    {7182, u"&Zoom[%]"},
    {7183, u"&100%"},
    {7184, u"Mirror Image"},
    {7185, u"&Vertical"},
    {7186, u"&Horizontal"},
    {7187, u"&Negative Image"},
    {7188, u"PostScript Options"},
    {7189, u"PS &Pass-through"},
    {7190, u"PS &Error Information"},
    {7191, u"Euro &Character Support"},
    {7192, u"&Defaults"},
    {7193, u"Image &Quality..."},
    {7194, u"Image Quality"},
    {7195, u"&Resolution Settings:"},
    {7196, u"1200 dpi"},
    {7197, u"600 dpi"},
    {7198, u"400 dpi"},
    {7199, u"300 dpi"},
    {7200, u"Graphics &Mode:"},
    {7201, u"Raster"},
    {7202, u"HP-GL/2"},
    {7203, u"Vector"},
    {7204, u"Ha&lf Tone:"},
    {7205, u"Photo Images"},
    {7206, u"Line Art"},
    {7207, u"Scanned Images"},
    {7208, u"Halftone Setting"},
    {7209, u"P&hoto Enhancement"},
    {7210, u"Screen &Frequency:"},
    {7211, u"Screen &Angle:"},
    {7212, u"&Smoothing:"},
    {7213, u"On"},
    {7214, u"Off"},
    {7215, u"&Toner Save"},
    {7216, u"&Page Protection"},
    {7217, u"&Defaults"},
    {7218, u"OK"},
    {7219, u"Cancel"},
    {7220, u"&Font..."},
    {7221, u"FONT"},
    {7222, u"&Font Source:"},
    {7223, u"Resident Fonts"},
    {7224, u"Download Fonts"},
    {7225, u"TrueType &Mode:"},
    {7226, u"Download as TrueType"},
    {7227, u"Download as bitmap font"},
    {7228, u"Print as graphics"},
    {7229, u"Download Font &Mode:"},
    {7230, u"Download as Adobe    (Type  1)"},
    {7231, u"Download as Bitmap   (Type  3)"},
    {7232, u"Download as TrueType (Type 42)"},
    {7233, u"OK"},
    {7234, u"Cancel"},
    {7235, u"&Defaults"},
    {7236, u"&Job Control..."},
    {7237, u"A&uto Job Control review"},
    {7238, u"Job Control"},
    {7239, u"&Defaults"},
    {7240, u"Confidential Print"},
    {7241, u"&Confidential Print"},
    {7242, u"&PIN:"},
    {7243, u"&Notify Job End"},
    {7244, u"&Tandem Print"},
    {7245, u"&Account Number:"},
    {7246, u"OK"},
    {7247, u"Cancel"},
    {7248, u"PIN"},
    {7249, u"OK"},
    {7250, u"Please input 5-digits numerical value as a PIN."},
    {7251, u"Account Number"},
    {7252, u"OK"},
    {7253, u"Please input 5-digits numerical value as an Account Number."},
    {7254, u"Overlays"},
    {7255, u"Overlays"},
    {7256, u"Cr&eate Overlay..."},
    {7257, u"De&lete"},
    {7258, u"Dele&te All..."},
    {7259, u"&Query Page Overlay"},
    {7260, u"Selected Overlay status"},
    {7261, u"Overlay creation status"},
    {7262, u"Not creating a new page overlay"},
    {7263, u"Delete All Page Overlays"},
    {7264, u"&Local hard disk"},
    {7265, u"Printer &memory"},
    {7266, u"OK"},
    {7267, u"Cancel"},
    {7268, u"&Local Hard Disk"},
    {7269, u"Printer &Memory"},
    {7270, u"Download..."},
    {7271, u"OK"},
    {7272, u"Cancel"},
    {7273, u"&Printer Hard Disk"},
    {7274, u"Destination:"},
    {7275, u"Download &ID:"},
    {7276, u"None"},
    {7277, u"Load"},
    {7278, u"Download"},
    {7279, u"Configuration"},
    {7280, u"&Defaults"},
    {7281, u"A&bout..."},
    {7282, u"Input Tray Options"},
    {7283, u"(&None)"},
    {7284, u"&1 Tray Desk"},
    {7285, u"&2 Tray Desk"},
    {7286, u"&3 Tray Desk"},
    {7287, u"&One Tray"},
    {7288, u"&Two Trays"},
    {7289, u"Th&ree Trays"},
    {7290, u"&Four Trays"},
    {7291, u"One Tray"},
    {7292, u"Two Trays"},
    {7293, u"Three Trays"},
    {7294, u"Four Trays"},
    {7295, u"&Large Capacity Tray"},
    {7296, u"D&uplex Module"},
    {7297, u"Duplex &Module"},
    {7298, u"D&uplex Capability"},
    {7299, u"&Extended Imaging Feature"},
    {7300, u"&Output Tray Options:"},
    {7301, u"1 ExitTray"},
    {7302, u"2 ExitTray"},
    {7303, u"2-Tray Finisher"},
    {7304, u"3-Tray Finisher"},
    {7305, u"&Installed RAM:"},
    {7306, u"  8 MB RAM"},
    {7307, u" 16 MB RAM"},
    {7308, u" 24 MB RAM"},
    {7309, u" 32 MB RAM"},
    {7310, u" 40 MB RAM"},
    {7311, u" 48 MB RAM"},
    {7312, u" 56 MB RAM"},
    {7313, u" 64 MB RAM"},
    {7314, u" 72 MB RAM"},
    {7315, u" 80 MB RAM"},
    {7316, u" 88 MB RAM"},
    {7317, u"104 MB RAM"},
    {7318, u"136 MB RAM"},
    {7319, u"&Copier HDD"},
    {7320, u"Copier &HDD"},
    {7321, u"Account Cont&rol"},
    {7322, u"&Tandem Print"},
    {7323, u"About"},
    {7324, u"OK"},
    {7325, u"Information"},
    {7326, u"This feature can not be used at the same time as [Booklet] (see Main tab) or [Fit To Page] (see Paper tab)."},
    {7327, u"This feature can not be used at the same time as [Pamphlet] (see Main tab) or [Fit To Page] (see Paper tab)."},
    {7328, u"This feature can not be used at the same time as [N-Up Printing] (see Main tab) or [Fit To Page] (see Paper tab)."},
    {7329, u"This feature can not be used at the same time as [Fit To Page] (see Paper tab)."},
    {7330, u"This feature can not be used at the same time as [N-Up Printing] or [Booklet] (see Main tab)."},
    {7331, u"This feature can not be used at the same time as [N-Up Printing] or [Pamphlet] (see Main tab)."},
    {7332, u"This feature can not be used at the same time as [Pamphlet] (see Main tab)."},
    {7333, u"To use this feature, check the setting of [Paper Size] (see Paper tab)."},
    {7334, u"This option is limited by [Staple] feature (see Main tab)."},
    {7335, u"This option is limited by Transparency Inserts feature (see Paper tab)."},
    {7336, u"To use this feature, set [Document Style] to 1-Sided (see Main tab)."},
    {7337, u"This feature can not be used at the same time as [PS Path-through] (see Advanced tab)."},
    {7338, u"This option is limited by 'Confidential Print' feature (see Advanced tab)."},
    {7339, u"This feature can not be used at the same time as 'Paper Source' (except Auto), 'Custom Paper', 'Different Paper', 'Transparency Inserts', 'Pamphlet Style' or 'Tandem Print'."},
    {7340, u"This option is limited by 'Tandem Print' feature (see Advanced tab)."},
    {7341, u"This feature can not be used at the same time as 'Paper Source' (except Auto), 'Custom Paper', 'Different Paper', 'Transparency Inserts', or 'Tandem Print'."},
    {7342, u"Information"},
    {7343, u"Now confidential printing ! Please try again later."},
    {7344, u"This feature can not be selected unless an optional duplex unit or hard disk is installed."},
    {19035, u" Delete selected watermark?"},
    {19036, u" Overwrite selected watermark? "},
    {19037, u" Save changes? "},
    {19038, u" Do you want to save the changes made to \n "},
    {19039, u" Do you want to save the new watermark \n "},
    {19040, u"(None)"},
    {19049, u"QZWATER.INI"},
    {19050, u"Velq2t.HLP"},
    {19051, u"1"},
    {19052, u"4"},
    {19053, u"0"},
    {19054, u"1"},
    {19056, u"0,0,0"},
    {19058, u"0"},
    {19059, u"\u00B0"},
    {19062, u"0,0,130,130,130,450,400,0,0,130,Arial,"},
    {19101, u"0,0,130,130,130,520,400,0,0,100,Arial,TOP SECRET"},
    {19102, u"0,0,130,130,130,540,700,0,0,90,Times New Roman,CONFIDENTIAL"},
    {19103, u"0,0,130,130,130,450,400,0,0,200,Courier New,DRAFT"},
    {19104, u"0,0,130,130,130,450,400,0,0,130,Arial,ORIGINAL"},
    {19105, u"0,0,130,130,130,450,400,0,0,220,Times New Roman,COPY"},
    {28007, u"<Download as Soft Font>"},
    {28500, u"Lower Tray"},
    {28501, u"Upper Tray"},
    {28502, u"Envelope Feeder"},
    {28503, u"High Capacity Feeder"},
    {28504, u"Auto Tray Select"},
    {28505, u"Manual Feed"},
    {28600, u"Letter 8 1/2 x 11 in"},
    {28601, u"Tabloid 11 x 17 in"},
    {28602, u"Ledger 17 x 11 in"},
    {28603, u"Legal 8 1/2 x 14 in"},
    {28604, u"Statement 5.5 x 8.5 in"},
    {28605, u"Executive 7 1/4 x 10 1/2 in"},
    {28606, u"A3 297 x 420 mm"},
    {28607, u"A4 210 x 297 mm"},
    {28608, u"A5 148 x 210 mm"},
    {28609, u"B4 257 x 364 mm"},
    {28610, u"B5 Env 176 x 250 mm"},
    {28611, u"Folio 8.5 x 13 in"},
    {28612, u"Quarto 215 x 275 mm"},
    {28613, u"10 x 14 in"},
    {28614, u"11 x 17 in"},
    {28615, u"Note 8.5 x 11 in"},
    {28616, u"Envelope #9 3 7/8 x 8 7/8 in"},
    {28617, u"Com-10 Env 4 1/8 x 9 1/2 in"},
    {28618, u"Envelope #11 4 1/2 x 10 3/8 in"},
    {28619, u"Envelope #12 4.5 x 11 in"},
    {28620, u"Envelope #14 5 x 11.5 in"},
    {28621, u"DL Env 110 x 220 mm"},
    {28622, u"C5 Env 162 x 229 mm"},
    {28623, u"Monarch"},
    {28700, u"Velq2t"},
    {34004, u"Booklet on Letter"},
    {34005, u"Booklet on Legal"},
    {34006, u"Booklet on A4"},
    {34007, u"Booklet on Executive"},
};

std::u16string Load(UINT id) {
  LPCWSTR p = nullptr;
  int n = LoadStringW(Library(), id, reinterpret_cast<LPWSTR>(&p), 0);
  if (n <= 0 || !p) return u"";
  return std::u16string(reinterpret_cast<const char16_t*>(p), static_cast<size_t>(n));
}

std::string Show(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[12];
      snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return "\"" + out + "\"";
}

class Velq2t1Strings : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(Library(), nullptr) << LibraryPath(); }
};

TEST_F(Velq2t1Strings, EveryStringAsListedAndNoOther) {
  std::map<UINT, std::u16string> expected;
  for (const Text& t : kStrings) EXPECT_TRUE(expected.emplace(t.id, t.text).second) << "table lists " << t.id << " twice";
  for (const auto& [id, text] : expected) {
    WCHAR buffer[4096];
    int n = LoadStringW(Library(), id, buffer, 4096);
    std::u16string got(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(n > 0 ? n : 0));
    EXPECT_EQ(Show(got), Show(text)) << id;
    EXPECT_EQ(Show(Load(id)), Show(text)) << id << " through the read-only pointer";
  }
  // Every other id, over the whole id space, finds nothing.
  for (UINT id = 0; id <= 0xFFFF; ++id) {
    if (expected.count(id)) continue;
    WCHAR buffer[8] = {u'x'};
    ASSERT_EQ(LoadStringW(Library(), id, buffer, 8), 0) << id << " " << Show(Load(id));
    ASSERT_EQ(buffer[0], 0) << id;
  }
}

// The ids that callers, model data and templates name and the library lacks.
TEST_F(Velq2t1Strings, NamedButAbsentIdsGiveNothing) {
  for (UINT id : {699u, 701u, 703u, 704u, 705u, 706u, 707u, 716u, 740u, 760u, 806u, 807u, 808u, 809u, 810u, 811u,
                  7345u, 7353u, 7383u, 19041u, 34008u}) {
    WCHAR buffer[16] = {u'x'};
    EXPECT_EQ(LoadStringW(Library(), id, buffer, 16), 0) << id;
    EXPECT_EQ(buffer[0], 0) << id;
    LPCWSTR p = reinterpret_cast<LPCWSTR>(1);
    EXPECT_EQ(LoadStringW(Library(), id, reinterpret_cast<LPWSTR>(&p), 0), 0) << id;
  }
}

// LoadStringW with each buffer size that matters: 0 (the read-only pointer and the length), 1
// (only the terminator), the exact size and one short, which cuts the last character even when
// it is a blank.
TEST_F(Velq2t1Strings, BufferSizesKeepBlanksAndCutCleanly) {
  struct Case {
    UINT id;
    const char16_t* text;
  } cases[] = {
      {7001, u" USA_ "},
      {7033, u" 1-Up"},
      {7306, u"  8 MB RAM"},
      {19036, u" Overwrite selected watermark? "},
      {19038, u" Do you want to save the changes made to \n "},
      {7230, u"Download as Adobe    (Type  1)"},
      {19059, u"\u00B0"},
  };
  for (const Case& c : cases) {
    std::u16string text = c.text;
    int len = static_cast<int>(text.size());
    SCOPED_TRACE(c.id);

    LPCWSTR p = nullptr;
    ASSERT_EQ(LoadStringW(Library(), c.id, reinterpret_cast<LPWSTR>(&p), 0), len);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(p), static_cast<size_t>(len)), text);

    WCHAR buffer[64];
    for (WCHAR& w : buffer) w = u'#';
    EXPECT_EQ(LoadStringW(Library(), c.id, buffer, 1), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], u'#');

    for (WCHAR& w : buffer) w = u'#';
    EXPECT_EQ(LoadStringW(Library(), c.id, buffer, len + 1), len);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer)), text);
    EXPECT_EQ(buffer[len + 1], u'#');

    for (WCHAR& w : buffer) w = u'#';
    EXPECT_EQ(LoadStringW(Library(), c.id, buffer, len), len - 1);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer)), text.substr(0, static_cast<size_t>(len - 1)));
    EXPECT_EQ(buffer[len], u'#');
  }
}

// What the consumers hold: DC_BINNAMES slots of 24 characters, DC_PAPERNAMES slots of 64, the
// journal player's 512-character slots, the UI's 4,096 characters; each with its terminator.
TEST_F(Velq2t1Strings, StringsFitTheirConsumersSlots) {
  struct Range {
    UINT first, last;
    size_t slot;
    const char* who;
  } ranges[] = {
      {7154, 7162, 24, "bin names (DC_BINNAMES)"},
      {7045, 7119, 64, "paper sizes and names (DC_PAPERNAMES)"},
      {28600, 28623, 64, "paper names (DC_PAPERNAMES)"},
      {34004, 34007, 64, "booklet paper names (DC_PAPERNAMES)"},
      {800, 805, 512, "the journal player's texts"},
      {0, 0xFFFF, 4096, "the UI's texts"},
  };
  for (const Range& r : ranges) {
    size_t seen = 0;
    for (UINT id = r.first; id <= r.last; ++id) {
      std::u16string s = Load(id);
      if (s.empty()) continue;
      ++seen;
      EXPECT_LT(s.size(), r.slot) << r.who << ": " << id << " " << Show(s);
    }
    EXPECT_GT(seen, 0u) << r.who;
  }
}

}  // namespace
}  // namespace velq::langres::test
