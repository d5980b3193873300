// ParseCall and StripQuotes over arbitrary texts and quote characters.
//
// Checked: a text with "(" yields its name (the bytes before the first
// "(") and at least one argument; a text without one yields the whole text
// as the name and no argument; `rest` is a tail of the text; without any
// quote character in the text the arguments, joined by ",", are exactly the
// bytes after the "(" (up to the closing ")" when there is one, which
// `rest` follows). StripQuotes removes the outer pair only when both ends
// are the quote. Reads out of bounds are AddressSanitizer's to find.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/stru2/call_parser.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quillox::fuzz::ByteReader in(data, size);
  const char quote = static_cast<char>(in.Byte());
  // The text is copied into a buffer of its own size, so that a read past
  // its end is a heap overflow that AddressSanitizer sees.
  const std::string_view rest_of_input = in.Rest();
  const std::string text(rest_of_input);

  quillox::ProcString pc;
  std::string rest = "left over";
  quillox::InitProcString(pc);
  FUZZ_CHECK(pc.name.empty() && pc.args.empty(), text);
  pc.args.push_back("stale");  // earlier content must be dropped
  quillox::ParseCall(text, quote, pc, rest);

  const size_t open = text.find('(');
  const int32_t n = quillox::ArgCount(pc);
  if (open == std::string::npos) {
    FUZZ_CHECK(pc.name == text && n == 0 && rest.empty(), text);
  } else {
    FUZZ_CHECK(pc.name == text.substr(0, open), text);
    FUZZ_CHECK(n >= 1, text);
    FUZZ_CHECK(rest.size() <= text.size() - open - 1, text);
    FUZZ_CHECK(text.compare(text.size() - rest.size(), rest.size(), rest) == 0, text);
    std::string joined;
    for (int32_t i = 1; i <= n; ++i) {
      if (i > 1) joined += ',';
      joined += quillox::GetArg(pc, i);
    }
    if (text.find(quote) == std::string::npos) {
      const std::string tail = text.substr(open + 1);
      FUZZ_CHECK(joined == tail || joined + ")" + rest == tail, text);
    }
  }
  quillox::FreeProcString(pc);
  FUZZ_CHECK(pc.args.empty(), text);

  const std::string_view stripped = quillox::StripQuotes(text, quote);
  if (text.size() >= 2 && text.front() == quote && text.back() == quote) {
    FUZZ_CHECK(stripped.size() == text.size() - 2 && stripped.data() == text.data() + 1, text);
  } else {
    FUZZ_CHECK(stripped.size() == text.size() && stripped.data() == text.data(), text);
  }
  return 0;
}
