// The forms of the job identity fields and their cleaning before the PJL job header is written.
#include "pscore/document/job_start_identity.h"

#include <cstring>
#include <string_view>

namespace velq::pscore {
namespace {

// The text of a field: up to its NUL; none when the field has no NUL.
bool TextOf(const CHAR* field, size_t size, std::string_view* text) {
  if (field == nullptr) return false;
  const size_t n = strnlen(field, size);
  if (n == size) return false;
  *text = std::string_view(field, n);
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A character the identity builder keeps in a name: a tab, 32-127 or 128-255; a quote would end
// the PJL value early, so it is not one of them here.
bool IsNameCharacter(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b == '\t' || b >= 32) && b != '"';
}

// Consumes 1 to `most` digits (exactly `least` to `most`).
bool Digits(std::string_view& s, size_t least, size_t most) {
  size_t n = 0;
  while (n < s.size() && n < most && IsDigit(s[n])) ++n;
  if (n < least) return false;
  s.remove_prefix(n);
  return true;
}

bool Literal(std::string_view& s, std::string_view what) {
  if (s.substr(0, what.size()) != what) return false;
  s.remove_prefix(what.size());
  return true;
}

// A whole PJL line "<prefix><value>\"\r\n" whose value passes `valueOk`.
template <typename F>
bool IsQuotedLine(const CHAR* field, size_t size, std::string_view prefix, size_t maxLength, F valueOk) {
  std::string_view s;
  if (!TextOf(field, size, &s) || s.size() > maxLength) return false;
  if (!Literal(s, prefix)) return false;
  constexpr std::string_view kEnd = "\"\r\n";
  if (s.size() < kEnd.size() || s.substr(s.size() - kEnd.size()) != kEnd) return false;
  s.remove_suffix(kEnd.size());
  return valueOk(s);
}

constexpr size_t kLineLength = 42;  // the longest line the identity builder writes
constexpr size_t kUserNameLength = 20;
constexpr size_t kDriverNameLength = 32;
constexpr size_t kIPAddressLength = 21;
constexpr size_t kPinLength = 5;

bool IsEmpty(const CHAR* field) { return field[0] == 0; }

template <size_t N>
void Empty(CHAR (&field)[N]) {
  std::memset(field, 0, N);
}

}  // namespace

BOOL IsPinForm(const CHAR* field, size_t size) {
  std::string_view s;
  if (!TextOf(field, size, &s) || s.size() != kPinLength) return FALSE;
  for (char c : s) {
    if (!IsDigit(c)) return FALSE;
  }
  return TRUE;
}

BOOL IsIPAddressForm(const CHAR* field, size_t size) {
  std::string_view s;
  if (!TextOf(field, size, &s) || s.size() > kIPAddressLength) return FALSE;
  for (int group = 0; group < 4; ++group) {
    if (group > 0 && !Literal(s, ".")) return FALSE;
    if (!Digits(s, 1, 3)) return FALSE;
  }
  if (s.empty()) return TRUE;
  if (!Literal(s, ":")) return FALSE;
  Literal(s, "-");
  return Digits(s, 1, kIPAddressLength) && s.empty();
}

BOOL IsUserNameLine(const CHAR* field, size_t size) {
  return IsQuotedLine(field, size, "@PJL SET USERNAME=\"", kLineLength, [](std::string_view name) {
    if (name.size() > kUserNameLength) return false;
    for (char c : name) {
      if (!IsNameCharacter(c)) return false;
    }
    return true;
  });
}

BOOL IsStartTimeLine(const CHAR* field, size_t size) {
  return IsQuotedLine(field, size, "@PJL SET STARTTIME=\"", kLineLength, [](std::string_view t) {
    return Digits(t, 1, 4) && Literal(t, "/") && Digits(t, 2, 2) && Literal(t, "/") && Digits(t, 2, 2) &&
           Literal(t, ",") && Digits(t, 2, 2) && Literal(t, ":") && Digits(t, 2, 2) && Literal(t, ":") &&
           Digits(t, 2, 2) && t.empty();
  });
}

BOOL IsDriverNameForm(const CHAR* field, size_t size) {
  std::string_view s;
  if (!TextOf(field, size, &s) || s.size() > kDriverNameLength) return FALSE;
  for (char c : s) {
    if (!IsNameCharacter(c)) return FALSE;
  }
  return TRUE;
}

int CleanJobIdentity(_CDEVMODE* dm) {
  int emptied = 0;
  auto clean = [&emptied](auto& field, bool ok) {
    if (ok || IsEmpty(field)) return;
    Empty(field);
    ++emptied;
  };
  clean(dm->szPassword, IsPinForm(dm->szPassword, sizeof dm->szPassword));
  clean(dm->szJobAccountNumber, IsPinForm(dm->szJobAccountNumber, sizeof dm->szJobAccountNumber));
  clean(dm->szUserName, IsUserNameLine(dm->szUserName, sizeof dm->szUserName));
  clean(dm->szStartTime, IsStartTimeLine(dm->szStartTime, sizeof dm->szStartTime));
  clean(dm->szDriverName, IsDriverNameForm(dm->szDriverName, sizeof dm->szDriverName));
  // The IP address is written only on its own line; off, the field must be empty.
  clean(dm->szIPAddress, dm->iIPAddressEnable == 1 && IsIPAddressForm(dm->szIPAddress, sizeof dm->szIPAddress));
  if (dm->iIPAddressEnable == 1 && IsEmpty(dm->szIPAddress)) dm->iIPAddressEnable = 0;
  if (dm->iJobAccountEnable == 1 && IsEmpty(dm->szJobAccountNumber)) dm->iJobAccountEnable = 0;
  return emptied;
}

BOOL IdentityUsable(const _CDEVMODE* dm) {
  return dm->iConfidentialPrint != 1 || IsPinForm(dm->szPassword, sizeof dm->szPassword) ? TRUE : FALSE;
}

}  // namespace velq::pscore
