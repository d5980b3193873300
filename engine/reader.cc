#include "engine/reader.h"

namespace quillox {

void ReadLineInto(Engine& e, TextReader& file, int32_t& in_line) {
  // lineBuf keeps its capacity from line to line, so a run allocates only
  // when a line is longer than every line before it.
  file.ReadLine(e.lineBuf);
  e.lineBuf.push_back('\0');
  ++in_line;
}

}  // namespace quillox
