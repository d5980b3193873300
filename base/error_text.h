// The system's description of an error number, safe to ask from any
// thread (strerror may share one buffer between threads).
#ifndef QUILLOX_BASE_ERROR_TEXT_H_
#define QUILLOX_BASE_ERROR_TEXT_H_

#include <string>

namespace quillox {

// In the language and encoding of the current locale; "error N" when the
// system has no text for it.
std::string ErrorText(int errnum);

}  // namespace quillox

#endif  // QUILLOX_BASE_ERROR_TEXT_H_
