// Keeps the text crvl put on the clipboard pasteable after crvl ends.
//
// On X11 the clipboard is not a store: its owner serves the text to each
// program that pastes, so the text goes with its owner. At the end crvl
// hands it on. Where a clipboard manager runs (the owner of the selection
// CLIPBOARD_MANAGER), Qt's X11 clipboard asks it to save the text
// (SAVE_TARGETS) as the application object goes away, and the manager
// serves it from then on. Without one, a detached holder (crvl started
// again in its holding mode) takes the clipboard and serves the text until
// another program takes the clipboard.
#ifndef QUILLOX_ASSIST_CLIPBOARD_KEEPER_H_
#define QUILLOX_ASSIST_CLIPBOARD_KEEPER_H_

#include <QString>
#include <filesystem>

namespace crvl {

// Whether a clipboard manager owns CLIPBOARD_MANAGER on the X display of
// this application. False on other platforms.
bool ClipboardManagerRuns();

// Called as crvl ends, while the application object still exists: when
// this process owns the clipboard's text on X11 and no clipboard manager
// runs, starts `program` (crvl's own executable) detached in its holding
// mode with the text, and waits (at most a few seconds) until the holder
// has taken the clipboard, so that there is no moment without an owner.
// Returns whether a holder took it.
bool HandClipboardOn(const std::filesystem::path& program);

// The holding mode: reads the text from standard input, takes the
// clipboard with it and serves it until another program takes the
// clipboard (or the display goes away). Needs a QGuiApplication on X11.
// Returns the exit status.
int HoldClipboard();

}  // namespace crvl

#endif  // QUILLOX_ASSIST_CLIPBOARD_KEEPER_H_
