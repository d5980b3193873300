// The page that hands a processed mail to the browser: a mailto: link with
// the address and the title as subject, the title, and the body.
//
// Every text taken from the mail is HTML-escaped, so the page shows exactly
// the mail's text and no mail can add markup or script to it. The link is
// built as RFC 6068 says (address and subject percent-encoded as UTF-8), so
// that a subject holding spaces, "&", "#", "%", "?", "+" or Japanese reaches
// the mail client whole.
#ifndef QUILLOX_ASSIST_MAIL_PAGE_H_
#define QUILLOX_ASSIST_MAIL_PAGE_H_

#include <string>
#include <string_view>
#include <vector>

namespace crvl {

// What the page shows, all in UTF-8.
struct PageContent {
  std::string Address;
  std::string Title;
  std::vector<std::string> Body;  // the lines of the text view
  std::string StyleSheet;         // empty: no style sheet link
};

// `text` with "&", "<", ">" and '"' replaced by their character references;
// fit for element content and for double-quoted attribute values.
std::string HtmlEscape(std::string_view text);

// `utf8` with every byte except A-Z a-z 0-9 "-" "." "_" "~" and the bytes
// of `keep` written as "%" and two upper-case hex digits.
std::string PercentEncode(std::string_view utf8, std::string_view keep = {});

// `text` without its control characters (bytes 0 to 31 and 127): a NUL or a
// line end in a link's header field is cut or refused by mail clients.
std::string WithoutControls(std::string_view text);

// "mailto:" + the address (with "@" kept) + "?subject=" + the title, both
// without control characters and percent-encoded. The subject is always
// there, also when it is empty.
std::string MailtoUrl(std::string_view address, std::string_view title);

// The lines of the page, without line ends: 25 lines, or 24 without a
// style sheet, plus one line per body line beyond the first.
std::vector<std::string> BuildPageLines(const PageContent& content);

// The bytes of the page file: each line followed by CR LF.
std::string PageBytes(const std::vector<std::string>& lines);

// PageBytes(BuildPageLines(content)), without holding the lines apart.
std::string BuildPageBytes(const PageContent& content);

}  // namespace crvl

#endif  // QUILLOX_ASSIST_MAIL_PAGE_H_
