// Splits a directive call text such as @sep(=,"Chapter 1",c,60) into its
// name and an ordered list of argument texts.
//
// Within a quoted section (the quote character is a parameter; both callers
// pass the double quote) commas, parentheses and blanks are ordinary bytes,
// two quote characters stand for one, and the section keeps its opening and
// closing quote. Blanks around arguments are kept; nothing is sorted.
#ifndef QUILLOX_ENGINE_STRU2_CALL_PARSER_H_
#define QUILLOX_ENGINE_STRU2_CALL_PARSER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillox {

struct ProcString {
  std::string name;               // the bytes before the first "("
  std::vector<std::string> args;  // in the order written; may hold empty texts
};

void InitProcString(ProcString& pc);

// Fills `pc` from `text` (earlier content is dropped) and stores in `rest`
// the bytes after the closing ")". After a call with a "(" in `text` there
// is at least one argument. A text without "(" gives the whole text as the
// name and no arguments. `utf8`: the text is UTF-8 rather than Shift_JIS.
void ParseCall(std::string_view text, char quote, ProcString& pc, std::string& rest,
               bool utf8 = false);

int32_t ArgCount(const ProcString& pc);
// REQUIRES: 1 <= i <= ArgCount(pc).
std::string GetArg(const ProcString& pc, int32_t i);
void FreeProcString(ProcString& pc);

// The text without its first and last byte when both are `quote`; otherwise
// the text unchanged. Doubled quotes inside are left as they are.
std::string_view StripQuotes(std::string_view text, char quote);

}  // namespace quillox

#endif  // QUILLOX_ENGINE_STRU2_CALL_PARSER_H_
