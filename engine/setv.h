// The variable directive @setv(key,value): changes one field of the
// settings in force (curIni) from this line on, or with the value org puts
// it back to the value the job started with (orgIni).
#ifndef QUILLOX_ENGINE_SETV_H_
#define QUILLOX_ENGINE_SETV_H_

#include <string_view>

#include "engine/run_state.h"

namespace quillox {

// Handles a lone @setv( token as read. Writes no output line; reports at
// most one message.
void HandleSetv(Engine& e, std::string_view token, PostRunState& state);

}  // namespace quillox

#endif  // QUILLOX_ENGINE_SETV_H_
