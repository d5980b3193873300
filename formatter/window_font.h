// The font of the formatter's windows: a Japanese gothic face, 13 pixels.
#ifndef QUILLOX_FORMATTER_WINDOW_FONT_H_
#define QUILLOX_FORMATTER_WINDOW_FONT_H_

class QWidget;

namespace quillox {

// Gives `window` the windows' font: the first installed of a few Japanese
// UI faces (Noto Sans CJK JP, IPAGothic, ...), else the default face, at a
// pixel size of 13, so Japanese labels never fall back to a face without
// their glyphs.
void ApplyWindowFont(QWidget* window);

}  // namespace quillox

#endif  // QUILLOX_FORMATTER_WINDOW_FONT_H_
