#include "engine/run_state.h"

namespace quillox {

void AssignFixed(std::string& field, std::string_view value, size_t capacity) {
  field.assign(value.substr(0, capacity));
}

bool RunFailed(Engine& e) {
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
