/*
 * Carries out a settings change by table lookup: the key selects a row, and the row's member
 * pointer reaches the same field in both curIni and orgIni. Both tables are searched before the
 * value is examined, so an unknown key gets the same message whatever its value.
 */
#include "engine/setv.h"

#include <string>

#include "base/dbcs.h"
#include "engine/message_texts.h"
#include "engine/messages.h"
#include "engine/stru2/call_parser.h"

namespace quillox {

namespace {

struct NumberKey {
  const char* key;
  int32_t iniT::*field;
  const char* message;
};
struct TextKey {
  const char* key;
  std::string iniT::*field;
};

// Keys must be in lower case here, since the lookup lowers the key as written.
constexpr NumberKey kNumberKeys[] = {
    {"inds", &iniT::inds, texts::kSetvInds}, {"tabs", &iniT::tabs, texts::kSetvTabs},
    {"rp", &iniT::rp, texts::kSetvRp1},      {"rpa", &iniT::rpa, texts::kSetvRp2},
    {"rpm", &iniT::rpm, texts::kSetvRp2},
};
constexpr TextKey kTextKeys[] = {{"refs", &iniT::refs}, {"rs", &iniT::rs}, {"re", &iniT::re}};

// The text form of a value: quotes keep blanks at the ends, and double
// quotes a comma or a parenthesis inside.
std::string_view TextValue(std::string_view v) {
  if (!v.empty() && v[0] == '\'') return StripQuotes(v, '\'');
  if (!v.empty() && v[0] == '"') return StripQuotes(v, '"');
  return v;
}

}  // namespace

void HandleSetv(Engine& e, std::string_view token, PostRunState& state) {
  const auto report = [&](const char* message) {
    ReportMessage(e, message, e.jobName, state.inLine, -1);
  };
  ProcString pc;
  std::string rest;
  InitProcString(pc);
  ParseCall(token, '"', pc, rest, e.utf8);
  // An empty value still counts as an argument, so a text field can be cleared with nothing after
  // the comma.
  if (ArgCount(pc) != 2) {
    FreeProcString(pc);
    report(texts::kSetvArgCount);
    return;
  }
  const std::string key = AsciiLower(TrimBlanks(GetArg(pc, 1)));
  const std::string arg2 = GetArg(pc, 2);
  // This view points into arg2, not into pc, so it stays valid after pc is freed.
  const std::string_view v = TrimBlanks(arg2);
  FreeProcString(pc);

  const NumberKey* number = nullptr;
  const TextKey* text = nullptr;
  for (const NumberKey& k : kNumberKeys) {
    if (key == k.key) number = &k;
  }
  for (const TextKey& k : kTextKeys) {
    if (key == k.key) text = &k;
  }

  // Compared with any quotes still on, so a quoted "org" is stored as text in a text field and
  // refused as a number in a number field.
  if (AsciiLower(v) == "org") {
    if (number != nullptr) {
      e.curIni.*(number->field) = e.orgIni.*(number->field);
    } else if (text != nullptr) {
      e.curIni.*(text->field) = e.orgIni.*(text->field);
    } else {
      report(texts::kSetvBadKey);
    }
    return;
  }
  if (number != nullptr) {
    // A refused value leaves the field as it was: with rp at 30, "3O" reports and rp stays 30.
    if (!TextToNum(v, e.curIni.*(number->field))) report(number->message);
  } else if (text != nullptr) {
    e.curIni.*(text->field) = std::string(TextValue(v));
  } else {
    report(texts::kSetvBadKey);
  }
}

}  // namespace quillox
