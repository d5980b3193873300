#include "engine/run_state.h"

#include "base/dbcs.h"

namespace quillox {

std::string_view CutToCapacity(std::string_view value, size_t capacity) {
  if (value.size() <= capacity) return value;
  size_t keep = 0;
  while (keep < capacity) {
    const size_t next = keep + (IsLeadByte(value[keep]) ? 2 : 1);
    if (next > capacity) break;
    keep = next;
  }
  return value.substr(0, keep);
}

void AssignFixed(std::string& field, std::string_view value, size_t capacity) {
  field.assign(CutToCapacity(value, capacity));
}

void WrapScratch::UpdatePlain() {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    if (IsLeadByte(c)) {
      kind[b] = kPlainPair;
    } else if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
      kind[b] = kWordStart;
    } else if (b == 0 || b == '@' || b == '\t' || end.Contains(std::string_view(&c, 1))) {
      kind[b] = kStop;
    } else {
      kind[b] = kPlainByte;
    }
  }
  // A lead byte before the zero byte that ends the line is a one-byte
  // token: its pair with 0 is never plain. The pairs of lead bytes never
  // change; only the line-end list does (each run, each @setv of it).
  static const std::bitset<65536> kLeadPairs = [] {
    std::bitset<65536> pairs;
    for (int lead = 0; lead < 256; ++lead) {
      if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
      for (int second = 1; second < 256; ++second) pairs[lead << 8 | second] = true;
    }
    return pairs;
  }();
  plain_pair = kLeadPairs;
  for (const uint16_t key : end.pair_keys()) plain_pair[key] = false;
  plain_pair[0x8140] = false;  // the full-width space
}

void ApplyLineEnds(Engine& e) {
  std::string_view end = "\r\n";
  switch (e.lineEnd) {
    case LineEnds::kCrLf:
      return;  // the writers' own
    case LineEnds::kLf:
      end = "\n";
      break;
    case LineEnds::kInput: {
      const std::string_view seen = e.inFile.PeekLineEnd();
      end = seen.empty() ? std::string_view("\n") : seen;
      break;
    }
  }
  e.outFile.SetLineEnd(end);
  e.errFile.SetLineEnd(end);
}

bool internal::NoteRunFailure(Engine& e) {
  if (!e.runError.ok()) return true;
  if (e.inFile.failed()) {
    e.runError = e.inFile.status();
  } else if (e.outFile.failed()) {
    e.runError = e.outFile.status();
  } else if (e.errFile.failed()) {
    e.runError = e.errFile.status();
  } else {
    return false;
  }
  return true;
}

}  // namespace quillox
