// Whether the windows can be shown: Qt ends the process when its platform
// finds no display, so the formatter looks first and does without.
#ifndef QUILLOX_FORMATTER_DISPLAY_CHECK_H_
#define QUILLOX_FORMATTER_DISPLAY_CHECK_H_

#include <string>

namespace quillox {

// True when the platform Qt will use (`platform`, from -platform or
// QT_QPA_PLATFORM; empty: Qt's default) can reach its display
// (`display`, from -display or DISPLAY). Platforms without a display of
// their own (offscreen, minimal, vnc) always can.
bool DisplayAvailable(const std::string& platform, const std::string& display);

}  // namespace quillox

#endif  // QUILLOX_FORMATTER_DISPLAY_CHECK_H_
