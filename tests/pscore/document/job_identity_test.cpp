// The forms the job identity fields must have before the PJL job header prints them, the cleaning
// of the fields that lack them, and the document title made from the StartDoc name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/devmode.h"
#include "pscore/document/document_control.h"
#include "pscore/document/job_start_identity.h"

namespace velq::pscore::test {
namespace {

// A field of n bytes holding the text (cut to the field; without room for its NUL when full).
template <size_t N>
void Put(CHAR (&field)[N], const std::string& text) {
  // Clearing the field first matters because the tests reuse one field for many texts: without it
  // a short text would keep the tail of the longer one before it.
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

// One text and the answer each of the five checks must give for it, in the order of the flags.
struct FormCase {
  const char* text;
  bool pin, ip, user, time, driver;
};

TEST(JobIdentity, EachFieldHasOneForm) {
  const std::string longName(21, 'a');
  // The flags do not exclude each other: 12345 is a PIN and a driver name too, because the driver
  // check accepts plain text, even the empty string, and refuses quotes and line ends. The two PJL
  // line checks want the whole line with its closing CR LF and nothing after it, so two valid
  // lines joined in one field fail both.
  const FormCase cases[] = {
      {"12345", true, false, false, false, true},
      {"1234", false, false, false, false, true},
      {"123456", false, false, false, false, true},
      {"12a45", false, false, false, false, true},
      {"", false, false, false, false, true},
      {"192.168.0.10", false, true, false, false, true},
      {"192.168.0.10:9100", false, true, false, false, true},
      {"000.000.000.000", false, true, false, false, true},
      {"192.168.0.10:-5", false, true, false, false, true},
      {"192.168.0.1000", false, false, false, false, true},
      {"192.168.0", false, false, false, false, true},
      {"192.168.0.10:", false, false, false, false, true},
      {"192.168.0.10:9100\r\n@PJL", false, false, false, false, false},
      {"192.168.100.100:91000", false, true, false, false, true},  // 21 characters: the longest
      {"192.168.100.100:910000", false, false, false, false, true},
      {"@PJL SET USERNAME=\"jane\"\r\n", false, false, true, false, false},
      {"@PJL SET USERNAME=\"\"\r\n", false, false, true, false, false},
      {"@PJL SET USERNAME=\"J\xE9r\xF4me Tab\tbed\"\r\n", false, false, true, false, false},
      {"@PJL SET USERNAME=\"a\"b\"\r\n", false, false, false, false, false},
      {"@PJL SET USERNAME=\"jane\"\r\n@PJL SET COPIES=99\r\n", false, false, false, false, false},
      {"@PJL SET USERNAME=\"jane\r\n\"\r\n", false, false, false, false, false},
      {"@PJL SET USERNAME=\"jane\"\n", false, false, false, false, false},
      {"@PJL SET USERNAME=jane\r\n", false, false, false, false, false},
      {"@PJL SET STARTTIME=\"2024/03/07,09:05:00\"\r\n", false, false, false, true, false},
      {"@PJL SET STARTTIME=\"824/03/07,09:05:00\"\r\n", false, false, false, true, false},
      {"@PJL SET STARTTIME=\"2024/3/07,09:05:00\"\r\n", false, false, false, false, false},
      {"@PJL SET STARTTIME=\"2024/03/07,09:05:00\"\r\nX", false, false, false, false, false},
      {"@PJL SET STARTTIME=\"2024/03/07 09:05:00\"\r\n", false, false, false, false, false},
      {"@PJL SET USERNAME=\"jane\"\r\n@PJL SET STARTTIME=\"2024/03/07,09:05:00\"\r\n", false, false, false, false,
       false},
      {"TOVAR QN-410 PS", false, false, false, false, true},
      {"TOVAR \"QN\" 410", false, false, false, false, false},
      {"TOVAR\rQN", false, false, false, false, false},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.text);
    // The longest text of the table has 68 characters, so each fits here with its NUL and a
    // refusal comes from the form, not from a cut text.
    CHAR field[88];
    Put(field, c.text);
    EXPECT_EQ(IsPinForm(field, sizeof field) != 0, c.pin);
    EXPECT_EQ(IsIPAddressForm(field, sizeof field) != 0, c.ip);
    EXPECT_EQ(IsUserNameLine(field, sizeof field) != 0, c.user);
    EXPECT_EQ(IsStartTimeLine(field, sizeof field) != 0, c.time);
    EXPECT_EQ(IsDriverNameForm(field, sizeof field) != 0, c.driver);
  }
  // Limits: a name of 21 characters, a driver name of 33, a field without its NUL.
  CHAR field[88];
  Put(field, "@PJL SET USERNAME=\"" + longName + "\"\r\n");
  EXPECT_FALSE(IsUserNameLine(field, sizeof field));
  // Dropping one of the 21 letters leaves 20, the longest name accepted.
  Put(field, "@PJL SET USERNAME=\"" + longName.substr(1) + "\"\r\n");
  EXPECT_TRUE(IsUserNameLine(field, sizeof field));
  Put(field, std::string(33, 'D'));
  EXPECT_FALSE(IsDriverNameForm(field, sizeof field));
  Put(field, std::string(32, 'D'));
  EXPECT_TRUE(IsDriverNameForm(field, sizeof field));
  // The same five digits pass in the table above, where a NUL follows them. Here they fill the
  // field, so the check has to stop at the given size and refuse them.
  CHAR pin[5];
  std::memcpy(pin, "12345", 5);  // five digits and no NUL inside the field
  EXPECT_FALSE(IsPinForm(pin, sizeof pin));
}

// The cleaning runs three times on one block, and each run starts from what the run before left.
// The first must change nothing, the second empties all six fields, and the third meets a single
// filled field.
TEST(JobIdentity, FieldsWithoutTheirFormAreEmptiedAndTheirLinesSwitchedOff) {
  auto dm = std::make_unique<_CDEVMODE>();
  std::memset(dm.get(), 0, sizeof(_CDEVMODE));
  Put(dm->szPassword, "54321");
  Put(dm->szJobAccountNumber, "12345");
  Put(dm->szUserName, "@PJL SET USERNAME=\"jane\"\r\n");
  Put(dm->szStartTime, "@PJL SET STARTTIME=\"2024/03/07,09:05:00\"\r\n");
  Put(dm->szDriverName, "TOVAR QN-450 PS");
  Put(dm->szIPAddress, "10.0.0.7:9100");
  dm->iIPAddressEnable = 1;
  dm->iJobAccountEnable = 1;
  const _CDEVMODE sound = *dm;
  EXPECT_EQ(CleanJobIdentity(dm.get()), 0);
  // The comparison covers the whole structure, so a change outside the six identity fields would
  // fail here too.
  EXPECT_EQ(std::memcmp(dm.get(), &sound, sizeof sound), 0) << "sound fields are left as they are";

  Put(dm->szPassword, "1\"\r\n2");
  Put(dm->szJobAccountNumber, "1234");
  // A valid line with a second command behind it is not cut back to its first line; the whole
  // field is emptied.
  Put(dm->szUserName, "@PJL SET USERNAME=\"x\"\r\n@PJL SET JOBBOOKLET=ON\r\n");
  Put(dm->szStartTime, "\x1B%-12345X");
  Put(dm->szDriverName, "A\"B");
  Put(dm->szIPAddress, "10.0.0.7\"\r\n");
  // The answer counts the emptied fields, six here. The two switches turned off with them are not
  // counted.
  EXPECT_EQ(CleanJobIdentity(dm.get()), 6);
  for (const CHAR* f : {dm->szPassword, dm->szJobAccountNumber, dm->szUserName, dm->szStartTime, dm->szDriverName,
                        dm->szIPAddress}) {
    EXPECT_EQ(f[0], 0);
  }
  // Both switches were still 1 from the first part. A bad address turns off the first and a bad
  // account number the second.
  EXPECT_EQ(dm->iIPAddressEnable, 0);
  EXPECT_EQ(dm->iJobAccountEnable, 0);

  // An IP address whose line is off is never printed on its own: it is emptied.
  Put(dm->szIPAddress, "10.0.0.7");
  dm->iIPAddressEnable = 0;
  // The other five fields are still empty from the run before and are not counted again, so the
  // answer is 1 although the address itself is well formed.
  EXPECT_EQ(CleanJobIdentity(dm.get()), 1);
  EXPECT_EQ(dm->szIPAddress[0], 0);
}

struct TitleCase {
  std::u16string name;
  std::string title;
};

TEST(DocumentTitle, StaysOnePostScriptStringAndOnePjlValue) {
  const std::u16string longName(300, u'x');
  // The 157 letters leave room for one more character, but an escaped parenthesis takes two: 157 +
  // 2 = 159 is over the limit of 158.
  const std::u16string longParens = std::u16string(157, u'a') + u"()";
  // Parentheses and backslashes get a backslash, a double quote becomes a single one, and control
  // characters and anything beyond ASCII become one asterisk each. A surrogate pair counts as one
  // character, so the emoji gives one asterisk, not two.
  const TitleCase cases[] = {
      {u"Report", "Report"},
      {u"Q3 (draft) \\ final", "Q3 \\(draft\\) \\\\ final"},
      {u"say \"hi\"", "say 'hi'"},
      {u"two\r\nlines\x1B%-12345X", "two**lines*%-12345X"},
      {u"caf\u00E9 \u4E2D\u6587 \U0001F600!", "caf* ** *!"},
      {u"\u007F\u0080\u00FF", "***"},
      {u"", ""},
      {longName, std::string(158, 'x')},
      // The escape of the 158th character does not fit: the character goes with it.
      {longParens, std::string(157, 'a')},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.title);
    CHAR title[160];
    // With this filling, a title left without its NUL would run on into # characters and fail the
    // comparison.
    std::memset(title, '#', sizeof title);
    MakeDocumentTitle(c.name.c_str(), title, sizeof title);
    EXPECT_EQ(std::string(title), c.title);
    EXPECT_LE(std::strlen(title), kTitleLength);
  }
  // Six bytes hold five characters and the NUL. Two escapes take four, and a third would need six,
  // so the title stops after the second and one byte stays unused.
  CHAR small[6];
  MakeDocumentTitle(u"(((((", small, sizeof small);
  EXPECT_STREQ(small, "\\(\\(");
  // A null name must still write the NUL, because the buffer holds the title of the call before.
  MakeDocumentTitle(nullptr, small, sizeof small);
  EXPECT_STREQ(small, "");
}

}  // namespace
}  // namespace velq::pscore::test
