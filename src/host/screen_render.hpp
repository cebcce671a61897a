#pragma once
// Rendering as a step of its own: the frame a terminal shows and the frame it is to show in, the
// bytes that take it there out, with no descriptor and nothing kept between calls. Only the cells
// that differ are sent (a short run of equal cells between two changes is sent again when that
// is shorter than a cursor move); with no frame shown, the screen is cleared and drawn whole. A
// window smaller than 80x25 shows the top left of the screen; a larger one shows it at its top
// left. Every step starts and ends in the terminal's normal rendition, the cursor at the frame's.
#include <string>

#include "host/screen_frame.hpp"
#include "host/terminal_caps.hpp"

namespace qpool::host {

struct WindowSize {
  int rows = ScreenFrame::kRows;
  int cols = ScreenFrame::kCols;
};

// Appends to `out` the bytes that take a terminal of `caps` and `window` from `shown` (nullptr:
// nothing known of what it shows) to `next`.
void render_step(const TerminalCaps& caps, WindowSize window, const ScreenFrame* shown,
                 const ScreenFrame& next, std::string& out);

}  // namespace qpool::host
