// A clipboard manager for the X11 tests, as small as the handshake allows:
// it owns CLIPBOARD_MANAGER, and when a program that ends asks it to save
// the clipboard (target SAVE_TARGETS), it fetches the clipboard's text,
// answers, takes the clipboard and serves the text from then on. Every
// save is noted in LOG_FILE ("saved N bytes").
// Usage: fake_clipboard_manager LOG_FILE   (on $DISPLAY)
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// main sets both before it calls any helper: every helper sends on c, and FetchClipboard also
// receives its answer on window.
xcb_connection_t* c;
xcb_window_t window;

xcb_atom_t Atom(const char* name) {
  // Waits for the server's reply. The 0 makes the server create an atom that doesn't exist yet;
  // without a reply the result is XCB_ATOM_NONE.
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
  const xcb_atom_t atom = r != nullptr ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  free(r);
  return atom;
}

// Ends one request. The requestor reads the property when this event arrives, so the data must be
// written before the call; XCB_ATOM_NONE as property means refused.
void Notify(xcb_window_t requestor, xcb_atom_t selection, xcb_atom_t target, xcb_atom_t property,
            xcb_timestamp_t time) {
  xcb_selection_notify_event_t n{};
  n.response_type = XCB_SELECTION_NOTIFY;
  n.requestor = requestor;
  n.selection = selection;
  n.target = target;
  n.property = property;
  n.time = time;
  // With an empty event mask the server delivers the event to the client that created the
  // requestor window.
  xcb_send_event(c, 0, requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
  xcb_flush(c);
}

// Asks the clipboard's owner for its text and waits for it; false when the
// owner refused.
bool FetchClipboard(xcb_atom_t clipboard, xcb_atom_t utf8, xcb_atom_t saved, std::string* text) {
  xcb_convert_selection(c, window, clipboard, utf8, saved, XCB_CURRENT_TIME);
  xcb_flush(c);
  while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
    // The top bit marks events sent by another client, as a selection's answer is: SelectionNotify
    // is 31 but arrives as 159, and the mask brings it back to 31.
    const uint8_t type = e->response_type & 0x7F;
    if (type != XCB_SELECTION_NOTIFY) {
      free(e);
      continue;
    }
    auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e);
    // Taken out before the free, since n points into e.
    const bool ok = n->property != XCB_ATOM_NONE;
    free(e);
    if (!ok) return false;
    // The 1 deletes the property once it has been read to its end. The length counts four-byte
    // units, so 1 << 24 allows 64 MiB.
    xcb_get_property_reply_t* p = xcb_get_property_reply(
        c, xcb_get_property(c, 1, window, saved, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 24), nullptr);
    if (p == nullptr) return false;
    text->assign(static_cast<const char*>(xcb_get_property_value(p)),
                 xcb_get_property_value_length(p));
    free(p);
    return true;
  }
  // Reached when xcb_wait_for_event gives null because the connection has broken.
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fake_clipboard_manager LOG_FILE\n");
    return 2;
  }
  c = xcb_connect(nullptr, nullptr);
  // xcb_connect doesn't return null on failure; the error has to be asked for.
  if (xcb_connection_has_error(c)) return 1;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  window = xcb_generate_id(c);
  const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  // Never mapped: the window only owns selections and holds the fetched property. An input-only
  // window needs depth 0, which XCB_COPY_FROM_PARENT is, and border width 0.
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
  const xcb_atom_t manager = Atom("CLIPBOARD_MANAGER");
  const xcb_atom_t save_targets = Atom("SAVE_TARGETS");
  const xcb_atom_t clipboard = Atom("CLIPBOARD");
  const xcb_atom_t utf8 = Atom("UTF8_STRING");
  const xcb_atom_t targets = Atom("TARGETS");
  const xcb_atom_t saved_prop = Atom("FAKE_MANAGER_SAVED");
  xcb_set_selection_owner(c, window, manager, XCB_CURRENT_TIME);
  xcb_flush(c);

  std::string text;
  bool serving = false;
  while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
    if ((e->response_type & 0x7F) == XCB_SELECTION_REQUEST) {
      auto* r = reinterpret_cast<xcb_selection_request_event_t*>(e);
      // Older clients may leave the property empty; by convention the target's atom then names it.
      const xcb_atom_t property = r->property != XCB_ATOM_NONE ? r->property : r->target;
      if (r->selection == manager && r->target == save_targets) {
        // Must come before the clipboard is taken below, while the program that has the text still
        // owns it. On failure text and serving keep their values.
        const bool ok = FetchClipboard(clipboard, utf8, saved_prop, &text);
        if (ok) {
          if (FILE* log = std::fopen(argv[1], "a")) {
            std::fprintf(log, "saved %zu bytes\n", text.size());
            std::fclose(log);
          }
        }
        // Sent after the log is closed, so a client that has its answer can already find the line
        // there.
        Notify(r->requestor, r->selection, r->target,
               ok ? property : static_cast<xcb_atom_t>(XCB_ATOM_NONE), r->time);
        if (ok) {
          xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
          xcb_flush(c);
          serving = true;
        }
      } else if (r->selection == clipboard && serving && r->target == targets) {
        // Must match the targets answered here: this list and the two text forms of the next
        // branch.
        const xcb_atom_t list[] = {targets, utf8, XCB_ATOM_STRING};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, XCB_ATOM_ATOM, 32, 3,
                            list);
        Notify(r->requestor, r->selection, r->target, property, r->time);
      } else if (r->selection == clipboard && serving &&
                 (r->target == utf8 || r->target == XCB_ATOM_STRING)) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, r->target, 8,
                            text.size(), text.data());
        Notify(r->requestor, r->selection, r->target, property, r->time);
      } else {
        // Also answers clipboard requests that come while serving is false, so that the requestor
        // isn't left waiting.
        Notify(r->requestor, r->selection, r->target, XCB_ATOM_NONE, r->time);
      }
    } else if ((e->response_type & 0x7F) == XCB_SELECTION_CLEAR) {
      auto* clear = reinterpret_cast<xcb_selection_clear_event_t*>(e);
      // Another program has taken the clipboard. Losing the manager selection doesn't change the
      // flag.
      if (clear->selection == clipboard) serving = false;
    }
    // r and clear point into e, so it is freed only after the branches are done.
    free(e);
  }
  return 0;
}
