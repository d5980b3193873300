/*
 * Pins down the exact text of the mail page, from single escaped bytes up to the whole list of
 * lines. PercentEncode, HtmlEscape and MailtoUrl are tested alone first, then BuildPageLines with
 * mail text full of markup, so a failure there can be told from one in the helpers. BuildPageBytes
 * is held against PageBytes of BuildPageLines, which makes the line tests count for the file's
 * bytes too. Tests that look up a line by index rely on the fixed order of the page's head.
 */
#include "assist/mail_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace crvl {
namespace {

using Lines = std::vector<std::string>;

TEST(PercentEncodeTest, KeepsOnlyTheUnreservedBytes) {
  // std::string rather than const char*, because one input holds a NUL and needs its length given.
  struct Case {
    std::string in, keep, out;
  };
  const std::vector<Case> cases = {
      {"AZaz09-._~", "", "AZaz09-._~"},
      {"a b", "", "a%20b"},
      {"&#%?+=/:;,", "", "%26%23%25%3F%2B%3D%2F%3A%3B%2C"},
      {"x@y.z", "", "x%40y.z"},
      {"x@y.z", "@", "x@y.z"},
      {"会", "", "%E4%BC%9A"},
      {std::string("\0\x7f\xff", 3), "", "%00%7F%FF"},
      {"\"<>", "", "%22%3C%3E"},
  };
  for (const Case& c : cases) EXPECT_EQ(PercentEncode(c.in, c.keep), c.out) << c.in;
}

TEST(HtmlEscapeTest, TheFourMarkupCharacters) {
  // The apostrophe stays as it is, so escaped text fits double-quoted attributes but not
  // single-quoted ones.
  EXPECT_EQ(HtmlEscape("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e'f");
  // A reference already in the text is escaped like any other, so the browser shows "&amp;" as the
  // mail wrote it.
  EXPECT_EQ(HtmlEscape("&amp;"), "&amp;amp;");
  EXPECT_EQ(HtmlEscape("日本語"), "日本語");
}

TEST(MailtoUrlTest, SubjectWithEveryTroublesomeCharacter) {
  EXPECT_EQ(MailtoUrl("x@y.z", "Q&A #1: 50% off? a+b 会議"),
            "mailto:x@y.z?subject=Q%26A%20%231%3A%2050%25%20off%3F%20a%2Bb%20%E4%BC%9A%E8%AD%B0");
  // The subject field is written even when it has no value.
  EXPECT_EQ(MailtoUrl("x@y.z", ""), "mailto:x@y.z?subject=");
  // An address holding "?" or "&" cannot add a header to the link.
  EXPECT_EQ(MailtoUrl("a@b.c?cc=evil@d.e&bcc=f", "t"),
            "mailto:a@b.c%3Fcc%3Devil@d.e%26bcc%3Df?subject=t");
}

TEST(BuildPageBytesTest, TheLinesEachEndedByCrLf) {
  PageContent content;
  content.Address = "x@y.z";
  content.Title = "件名 & <b>";
  content.Body = {"one <&>", "", "三"};
  // Both forms of the page are compared, the one without the style sheet line and the one with it.
  for (const std::string style : {"", "mail.css"}) {
    content.StyleSheet = style;
    EXPECT_EQ(BuildPageBytes(content), PageBytes(BuildPageLines(content))) << style;
  }
}

TEST(MailtoUrlTest, ControlCharactersStayOutOfTheLink) {
  // The literal is split before "e" because a hex escape takes all hex digits that follow: "\x7Fe"
  // would be one escape. The length 14 carries the text past its NUL.
  const std::string title("a\0b\tc\r\nd\x1B[1m\x7F" "e", 14);
  // Of the escape sequence just the ESC byte is a control; "[1m" stays, with "[" as %5B. The
  // length 7 takes in the literal's closing NUL, which is dropped as well.
  EXPECT_EQ(MailtoUrl(std::string("x@y\0.z", 7), title), "mailto:x@y.z?subject=abcd%5B1me");
  EXPECT_EQ(WithoutControls("日本\x01語"), "日本語");
}

TEST(BuildPageLinesTest, MailWithMarkupAmpersandsAndAJapaneseTitle) {
  PageContent content;
  content.Address = "x@y.z";
  content.Title = "会議 & <予定>";
  content.Body = {"<script>alert(1)</script>", "A & B", "", "\"quoted\" 本文"};
  const Lines expected = {
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\">",
      "<html>",
      "<head>",
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">",
      "<title>Halvery</title>",
      "</head>",
      "<body>",
      "<p class=\"mailto\">",
      "mail to <A "
      "HREF=\"mailto:x@y.z?subject=%E4%BC%9A%E8%AD%B0%20%26%20%3C%E4%BA%88%E5%AE%9A%3E\">"
      "x@y.z</A>",
      "</p>",
      "<p class=\"title\">",
      "Title : 会議 &amp; &lt;予定&gt;",
      "</p>",
      "<pre class=\"mailtext\">",
      "&lt;script&gt;alert(1)&lt;/script&gt;",
      "A &amp; B",
      "",
      "&quot;quoted&quot; 本文",
      "</pre>",
      "<hr>",
      "<address>",
      "Corvelle",
      "<br>",
      "by <A HREF=\"mailto:corvelle@example.org?subject=Corvelle\">the Quillox project</A>",
      "</address>",
      "</body>",
      "</html>",
  };
  EXPECT_EQ(BuildPageLines(content), expected);
}

TEST(BuildPageLinesTest, AddressWithMarkupIsEscapedInLinkTextAndHref) {
  PageContent content;
  content.Address = "\"><img src=x onerror=alert(1)>@y.z";
  content.Title = "t";
  content.Body = {"b"};
  const Lines lines = BuildPageLines(content);
  // 15 lines before the body, one body line and 9 after it. ASSERT stops the test here, before
  // lines[8] could be read out of range.
  ASSERT_EQ(lines.size(), 24u);
  // The same address in two forms: percent-encoded in the link, where no quote is left to end the
  // attribute, and as character references in the visible text.
  EXPECT_EQ(lines[8],
            "mail to <A HREF=\"mailto:%22%3E%3Cimg%20src%3Dx%20onerror%3Dalert%281%29%3E@y.z"
            "?subject=t\">&quot;&gt;&lt;img src=x onerror=alert(1)&gt;@y.z</A>");
}

TEST(BuildPageLinesTest, StyleSheetLineOnlyWhenSet) {
  PageContent content;
  content.Body = {"b"};
  Lines lines = BuildPageLines(content);
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(lines[2], "<head>");
  EXPECT_EQ(lines[4], "<title>Halvery</title>");
  EXPECT_EQ(lines[5], "</head>");

  content.StyleSheet = "style.css";
  lines = BuildPageLines(content);
  // The link line goes in at index 4 and pushes the title to 5.
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[4], "<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\">");
  EXPECT_EQ(lines[5], "<title>Halvery</title>");

  content.StyleSheet = "a.css?x=1&y=\"2\"";
  EXPECT_EQ(BuildPageLines(content)[4],
            "<link rel=\"stylesheet\" type=\"text/css\" href=\"a.css?x=1&amp;y=&quot;2&quot;\">");
}

TEST(PageBytesTest, EveryLineEndsInCrLf) {
  EXPECT_EQ(PageBytes({"a", "", "b"}), "a\r\n\r\nb\r\n");
  // No lines give no bytes, not a lone CR LF.
  EXPECT_EQ(PageBytes({}), "");
}

}  // namespace
}  // namespace crvl
