// What the application object of crvl is told before the first window.
#ifndef QUILLOX_ASSIST_APP_SETUP_H_
#define QUILLOX_ASSIST_APP_SETUP_H_

namespace crvl {

// Name, icon and desktop entry of the application, and Qt's own texts in
// the user's language. No display name: Qt
// would append it to every caption (「動作設定 — Corvelle」), and the
// captions are the windows' own.
void SetUpApplication();

}  // namespace crvl

#endif  // QUILLOX_ASSIST_APP_SETUP_H_
