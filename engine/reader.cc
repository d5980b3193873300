#include "engine/reader.h"

#include <cstring>

#include "engine/message_texts.h"
#include "engine/messages.h"

namespace quillox {

void ReadLineInto(Engine& e, TextReader& file, int32_t& in_line) {
  // lineBuf keeps its capacity from line to line, so a run allocates only
  // when a line is longer than every line before it.
  // Counted first, so that the number is the current line's while it is
  // read too (a read that fails names it).
  ++in_line;
  file.ReadLine(e.lineBuf);
  e.lineBuf.push_back('\0');
}

bool ReadUtf8LineInto(Engine& e, TextReader& file, int32_t& in_line) {
  ReadLineInto(e, file, in_line);
  // Looked at for bytes that are not UTF-8 once the line has been handled
  // (CheckUtf8Line), by the wrapper as it goes or as a whole.
  e.lineChecked = false;
  if (in_line == 1 && std::string_view(e.lineBuf).substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    e.lineBuf.erase(0, kUtf8Bom.size());
    return true;
  }
  return false;
}

void CheckUtf8Line(Engine& e, int32_t in_line) {
  if (!e.utf8 || e.lineChecked) return;
  e.lineChecked = true;
  // Only the bytes before a zero byte are the line for the reader.
  const std::string_view line(e.lineBuf.c_str(), std::strlen(e.lineBuf.c_str()));
  if (!IsValidUtf8(line)) ReportMessage(e, texts::kNotUtf8, e.jobName, in_line, -1);
}

std::string_view ReadTokenUtf8(const char* buf, const char* end, size_t& pos, bool ambiguous_wide,
                               int64_t& width) {
  const char* start = buf + pos - 1;
  const unsigned char b = static_cast<unsigned char>(*start);
  if (b == '\0') {
    width = 0;
    return std::string_view(start, 1);
  }
  size_t len;
  if (b >= 0x80) {
    const Utf8Cluster c = NextUtf8Cluster(start, end, ambiguous_wide);
    pos += c.length;
    width = c.width;
    return std::string_view(start, c.length);
  }
  bool ascii = true;
  if (internal::IsWordStart(b)) {
    // A mark on a letter of the word stays inside the word (cafe + U+0301
    // + s is one token).
    len = 1;
    for (;;) {
      while (internal::IsWordByte(static_cast<unsigned char>(start[len]))) ++len;
      if (static_cast<unsigned char>(start[len]) < 0x80) break;
      const Utf8Cluster c = NextUtf8Cluster(start + len - 1, end, ambiguous_wide);
      if (c.length == 1) break;
      len += c.length - 1;
      ascii = false;
    }
  } else if (b == '@') {
    len = 1;
    for (;;) {
      const unsigned char c = static_cast<unsigned char>(start[len]);
      if (c == ' ' || c == '(' || c == '\0') break;
      if (c < 0x80) {
        ++len;
        continue;
      }
      // A double-width character ends the word, as a double-byte one does
      // in Shift_JIS; a narrow one (half-width katakana) and a byte that is
      // not UTF-8 belong to it.
      const Utf8Cluster cluster = NextUtf8Cluster(start + len, end, /*ambiguous_wide=*/true);
      if (cluster.valid && cluster.width >= 2) break;
      len += cluster.length;
      ascii = false;
    }
    if (start[len] == '(') {
      for (;;) {
        const char c = start[len];
        if (c == '\0') break;
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
        if (c == '"') {
          ++len;
          while (start[len] != '"' && start[len] != '\0') {
            if (static_cast<unsigned char>(start[len]) >= 0x80) ascii = false;
            ++len;
          }
          if (start[len] == '\0') break;
          ++len;
          continue;
        }
        ++len;
        if (c == ')') break;
      }
    }
  } else {
    len = 1;
  }
  // A mark (or another continuation of the cluster) after the last byte
  // goes with it.
  if (static_cast<unsigned char>(start[len]) >= 0x80) {
    const Utf8Cluster c = NextUtf8Cluster(start + len - 1, end, ambiguous_wide);
    if (c.length > 1) {
      len += c.length - 1;
      ascii = false;
    }
  }
  pos += len;
  const std::string_view token(start, len);
  width = ascii ? static_cast<int64_t>(len) : Utf8TextWidth(token, ambiguous_wide);
  return token;
}

}  // namespace quillox
