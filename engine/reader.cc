#include "engine/reader.h"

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

}  // namespace quillox
