#include "engine/stru2/call_parser.h"

#include "base/dbcs.h"

namespace quillox {

namespace {

// Reads one unit inside a quoted section at the 0-based `p`: a whole
// double-byte character of Shift_JIS text (UTF-8 needs no care: no byte of a
// multi-byte character has an ASCII value) (so its second byte is never taken for a quote), a
// doubled quote, or one byte.
std::string_view ReadQuotedUnit(std::string_view text, char quote, bool utf8, size_t& p) {
  const size_t start = p;
  if (!utf8 && IsLeadByte(text[p])) {
    p += 2;
    return text.substr(start, p <= text.size() ? 2 : 1);
  }
  if (text[p] == quote && p + 1 < text.size() && text[p + 1] == quote) {
    p += 2;
    return text.substr(start, 2);
  }
  ++p;
  return text.substr(start, 1);
}

// Appends one piece of an argument at `p` to `arg`: a quoted section (kept
// with its quotes, doubled quotes reduced to one), a double-byte character,
// or one byte.
void ReadArgPiece(std::string_view text, char quote, bool utf8, size_t& p, std::string& arg) {
  if (text[p] == quote) {
    arg += quote;
    ++p;
    while (p < text.size()) {
      const std::string_view unit = ReadQuotedUnit(text, quote, utf8, p);
      if (unit.size() == 2 && unit[0] == quote && unit[1] == quote) {
        arg += quote;
      } else {
        arg.append(unit);
        if (unit.size() == 1 && unit[0] == quote) return;  // the closing quote
      }
    }
    return;
  }
  if (!utf8 && IsLeadByte(text[p])) {
    arg.append(text.substr(p, 2));
    p += 2;
    return;
  }
  arg += text[p];
  ++p;
}

}  // namespace

void InitProcString(ProcString& pc) {
  pc.name.clear();
  pc.args.clear();
}

void ParseCall(std::string_view text, char quote, ProcString& pc, std::string& rest, bool utf8) {
  pc.name.clear();
  pc.args.clear();
  rest.clear();
  const size_t open = text.find('(');
  if (open == std::string_view::npos) {
    pc.name.assign(text);
    return;
  }
  pc.name.assign(text.substr(0, open));
  size_t p = open;  // 0-based, on the "(" or on the "," that ends an argument
  while (p < text.size() && text[p] != ')') {
    ++p;
    std::string arg;
    while (p < text.size() && text[p] != ')' && text[p] != ',')
      ReadArgPiece(text, quote, utf8, p, arg);
    pc.args.push_back(std::move(arg));
  }
  if (p + 1 < text.size()) rest.assign(text.substr(p + 1));
}

int32_t ArgCount(const ProcString& pc) { return static_cast<int32_t>(pc.args.size()); }

std::string GetArg(const ProcString& pc, int32_t i) { return pc.args[static_cast<size_t>(i) - 1]; }

void FreeProcString(ProcString& pc) {
  pc.args.clear();
  pc.args.shrink_to_fit();
}

std::string_view StripQuotes(std::string_view text, char quote) {
  if (text.size() < 2) return text;
  if (text.front() == quote && text.back() == quote) return text.substr(1, text.size() - 2);
  return text;
}

}  // namespace quillox
