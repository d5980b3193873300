// The page of the mail assist over arbitrary mail texts.
//
// Input layout: the lines of the input (as a mail file splits) are the
// address, the title, the style sheet and then the body, each turned into
// UTF-8 as the assist does (damaged bytes become U+FFFD).
//
// Checked: the page's markup is exactly the page's own (the same tags in
// the same order whatever the mail holds); every line taken from the mail
// holds no "<", ">" or '"', and resolves back to the mail's text; the
// link's address percent-decodes to the address and its subject to the
// title, and neither holds a raw "?", "&" or "#" that a mail client would
// take for structure; the link text is the address.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assist/mail_page.h"
#include "assist/mail_reader.h"
#include "base/sjis_codec.h"
#include "fuzz/fuzz_util.h"

namespace {

// `s` with its character references resolved; false for a "&" that starts
// none of the four the page uses.
bool Unescape(std::string_view s, std::string& out) {
  static const std::pair<std::string_view, char> kRefs[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
  out.clear();
  for (size_t i = 0; i < s.size();) {
    if (s[i] != '&') {
      out += s[i++];
      continue;
    }
    bool known = false;
    for (const auto& [ref, c] : kRefs) {
      if (s.substr(i, ref.size()) == ref) {
        out += c;
        i += ref.size();
        known = true;
        break;
      }
    }
    if (!known) return false;
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoding; false for a "%" without two upper-case hex digits.
bool PercentDecode(std::string_view s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return false;
    const int hi = HexValue(s[i + 1]);
    const int lo = HexValue(s[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// The names of the tags of `page`, in order ("a", "/a", "!doctype", ...).
std::vector<std::string> TagNames(const std::string& page) {
  std::vector<std::string> names;
  for (size_t at = page.find('<'); at != std::string::npos; at = page.find('<', at + 1)) {
    size_t end = at + 1;
    while (end < page.size() && page[end] != ' ' && page[end] != '>' && page[end] != '\r') ++end;
    std::string name = page.substr(at + 1, end - at - 1);
    for (char& c : name) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    names.push_back(name);
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> lines =
      crvl::SplitMailLines(std::string_view(reinterpret_cast<const char*>(data), size));
  crvl::PageContent content;
  auto line = [&](size_t i) { return i < lines.size() ? quillox::SjisToUtf8Lossy(lines[i]) : ""; };
  content.Address = line(0);
  content.Title = line(1);
  content.StyleSheet = line(2);
  for (size_t i = 3; i < lines.size(); ++i) content.Body.push_back(line(i));

  const std::vector<std::string> page = crvl::BuildPageLines(content);
  const size_t head = content.StyleSheet.empty() ? 0 : 1;
  FUZZ_CHECK(page.size() == 23 + head + content.Body.size(), content.Title);

  const std::string bytes = crvl::PageBytes(page);
  std::vector<std::string> tags = {"!doctype", "html", "head", "meta"};
  if (head) tags.push_back("link");
  for (const char* t :
       {"title", "/title", "/head", "body",    "p",  "a", "/a", "/p",       "p",     "/p",
        "pre",   "/pre",   "hr",    "address", "br", "a", "/a", "/address", "/body", "/html"}) {
    tags.push_back(t);
  }
  FUZZ_CHECK(TagNames(bytes) == tags, bytes);

  std::string text;
  // The body lines and the title line.
  for (size_t i = 0; i < content.Body.size(); ++i) {
    const std::string& shown = page[14 + head + i];
    FUZZ_CHECK(shown.find_first_of("<>\"") == std::string::npos, shown);
    FUZZ_CHECK(Unescape(shown, text) && text == content.Body[i], shown);
  }
  const std::string& title_line = page[11 + head];
  FUZZ_CHECK(title_line.rfind("Title : ", 0) == 0, title_line);
  FUZZ_CHECK(Unescape(title_line.substr(8), text) && text == content.Title, title_line);

  // The link line: mail to <A HREF="href">text</A>.
  const std::string& link = page[8 + head];
  const std::string prefix = "mail to <A HREF=\"";
  FUZZ_CHECK(link.rfind(prefix, 0) == 0, link);
  const size_t href_end = link.find("\">", prefix.size());
  FUZZ_CHECK(href_end != std::string::npos, link);
  const std::string href = link.substr(prefix.size(), href_end - prefix.size());
  const std::string link_text = link.substr(href_end + 2, link.size() - href_end - 2 - 4);
  FUZZ_CHECK(link.substr(link.size() - 4) == "</A>", link);
  FUZZ_CHECK(link_text.find_first_of("<>\"") == std::string::npos, link);
  FUZZ_CHECK(Unescape(link_text, text) && text == content.Address, link);

  std::string url;
  FUZZ_CHECK(Unescape(href, url), href);
  FUZZ_CHECK(url.rfind("mailto:", 0) == 0, url);
  const size_t query = url.find('?');
  FUZZ_CHECK(query != std::string::npos, url);
  const std::string address = url.substr(7, query - 7);
  FUZZ_CHECK(url.compare(query, 9, "?subject=") == 0, url);
  const std::string subject = url.substr(query + 9);
  for (const std::string* part : {&address, &subject}) {
    FUZZ_CHECK(part->find_first_of("?&#=+ \"<>") == std::string::npos, url);
  }
  // The link carries the texts without their control characters.
  for (const std::string* part : {&address, &subject}) {
    FUZZ_CHECK(PercentDecode(*part, text), url);
    for (char c : text) {
      FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, url);
    }
  }
  FUZZ_CHECK(PercentDecode(address, text) && text == crvl::WithoutControls(content.Address), url);
  FUZZ_CHECK(PercentDecode(subject, text) && text == crvl::WithoutControls(content.Title), url);
  return 0;
}
