#pragma once

#include <string>

namespace orvandel::interface::model {

class Canvas;

// Renders the nodes of a canvas into a file: a one-page PDF (US Letter, the drawing fitted within
// 36-point margins), a PNG picture or an SVG drawing (both at scale 1 with a 10-pixel margin). The
// grid, page lines and selection band of the screen are left out, and so are the marks of the
// selection, hover and editing: every node is drawn at rest.
//
// Every operation throws Glib::Error (G_FILE_ERROR) when cairo cannot make the surface (a path that
// cannot be written, a picture past cairo's size limit) or fails while drawing or writing.
class Export {
public:
  explicit Export(Canvas& canvas) : m_canvas(canvas) {}

  void to_pdf(const std::string& filename);
  // `transparent`: no background, an alpha channel.
  void to_png(const std::string& filename, bool transparent);
  void to_svg(const std::string& filename);

private:
  Canvas& m_canvas;
};

}  // namespace orvandel::interface::model
