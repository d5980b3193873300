#include "assist/mail_encoding.h"

#include <gtest/gtest.h>

#include "assist/test_util.h"

namespace crvl {
namespace {

using testing::Sjis;

MailParts Mail(std::string address, std::string title, std::vector<std::string> body) {
  return MailParts{std::move(address), std::move(title), std::move(body)};
}

TEST(MailEncodingNoteTest, WrongEncodingAndDamageAreSaid) {
  struct Case {
    const char* what;
    MailParts parts;
    bool utf8;
    const char* note;  // nullptr: none
  };
  const Case cases[] = {
      {"Shift_JIS mail", Mail("x@y.z", Sjis("見積書"), {Sjis("本文です"), "ascii"}), false,
       nullptr},
      {"ASCII only", Mail("x@y.z", "Hi", {"body"}), false, nullptr},
      {"UTF-8 mail read as Shift_JIS", Mail("x@y.z", "見積書", {"本文です"}), false,
       kMailLooksUtf8Note},
      {"UTF-8 only in the body", Mail("x@y.z", "Hi", {"", "こんにちは"}), false,
       kMailLooksUtf8Note},
      {"Shift_JIS with an undefined pair", Mail("x@y.z", "Hi", {Sjis("本") + "\x85\x40"}), false,
       kMailNotSjisNote},
      {"Shift_JIS with a lone lead byte", Mail("x@y.z", "Hi", {"ab\x81"}), false,
       kMailNotSjisNote},
      {"UTF-8 mail", Mail("x@y.z", "見積書", {"本文です"}), true, nullptr},
      {"UTF-8 mail with Shift_JIS bytes", Mail("x@y.z", "Hi", {"ok", Sjis("本文")}), true,
       kMailNotUtf8Note},
      {"UTF-8 mail with a bad title", Mail("x@y.z", "\xFF", {"ok"}), true, kMailNotUtf8Note},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MailEncodingNote(c.parts, c.utf8), c.note != nullptr ? c.note : "");
  }
}

}  // namespace
}  // namespace crvl
