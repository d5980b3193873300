/*
 * Builds the HTML page of a mail and the mailto: link in it. EmitPage alone knows the order of the
 * lines and hands each to a callback, so BuildPageLines, which collects them, and BuildPageBytes,
 * which joins them with CR LF, cannot drift apart. Mail text passes through HtmlEscape on its way
 * out; the link first goes through WithoutControls and PercentEncode, then through HtmlEscape as
 * an attribute value.
 */
#include "assist/mail_page.h"

namespace crvl {

namespace {

// Spelled out as ASCII ranges, so the result does not depend on the locale as isalnum would.
bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// The author credit of the page's footer.
constexpr char kCreditLine[] =
    "by <A HREF=\"mailto:corvelle@example.org?subject=Corvelle\">the Quillox project</A>";

}  // namespace

std::string HtmlEscape(std::string_view text) {
  // Most lines hold nothing to escape.
  if (text.find_first_of("&<>\"") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size() + 16);
  // One pass over the input: the "&" of a reference just written is never escaped again, as it
  // would be with one replacement after another.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string PercentEncode(std::string_view utf8, std::string_view keep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size());
  for (char ch : utf8) {
    // Unsigned, since a negative char would give a negative index into kHex. Byte 0xE4 gives 'E'
    // from the high half and '4' from the low half: "%E4".
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c) || keep.find(ch) != std::string_view::npos) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string WithoutControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are kept, so multi-byte UTF-8 characters come through whole.
    if (b >= 0x20 && b != 0x7F) out += c;
  }
  return out;
}

std::string MailtoUrl(std::string_view address, std::string_view title) {
  // Controls go first: once encoded, a NUL would be the three printable bytes "%00" and pass the
  // filter.
  return "mailto:" + PercentEncode(WithoutControls(address), "@") +
         "?subject=" + PercentEncode(WithoutControls(title));
}

namespace {

// Hands the page's lines, in order, to `emit`.
template <typename Emit>
void EmitPage(const PageContent& content, Emit emit) {
  emit("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\">");
  emit("<html>");
  emit("<head>");
  emit("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">");
  if (!content.StyleSheet.empty()) {
    emit("<link rel=\"stylesheet\" type=\"text/css\" href=\"" + HtmlEscape(content.StyleSheet) +
         "\">");
  }
  const std::string address = HtmlEscape(content.Address);
  const std::string title = HtmlEscape(content.Title);
  emit("<title>Halvery</title>");
  emit("</head>");
  emit("<body>");
  emit("<p class=\"mailto\">");
  emit("mail to <A HREF=\"" + HtmlEscape(MailtoUrl(content.Address, content.Title)) + "\">" +
       address + "</A>");
  emit("</p>");
  emit("<p class=\"title\">");
  emit("Title : " + title);
  emit("</p>");
  emit("<pre class=\"mailtext\">");
  for (const std::string& line : content.Body) emit(HtmlEscape(line));
  // Fixed markup, sent without escaping; kCreditLine holds a link of its own.
  for (const char* line : {"</pre>", "<hr>", "<address>", "Corvelle", "<br>", kCreditLine,
                           "</address>", "</body>", "</html>"}) {
    emit(line);
  }
}

}  // namespace

std::vector<std::string> BuildPageLines(const PageContent& content) {
  std::vector<std::string> lines;
  EmitPage(content, [&](std::string line) { lines.push_back(std::move(line)); });
  return lines;
}

std::string BuildPageBytes(const PageContent& content) {
  // An estimate to spare reallocations, not a limit. Body lines count unescaped with 2 bytes for
  // CR LF, and the string grows if escaping needs more.
  size_t size =
      4096 + content.StyleSheet.size() + 4 * (content.Address.size() + content.Title.size());
  for (const std::string& line : content.Body) size += line.size() + 2;
  std::string out;
  out.reserve(size);
  EmitPage(content, [&](const std::string& line) {
    out += line;
    out += "\r\n";
  });
  return out;
}

std::string PageBytes(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

}  // namespace crvl
