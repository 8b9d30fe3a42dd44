/*
 * Draws the whole document of a canvas into a PDF, PNG or SVG file through cairo. Each export puts
 * the nodes at rest, measures the document, moves its top left corner to the margin and lets the
 * canvas draw itself. Cairo records errors instead of raising them, so check turns its status into
 * a Glib::Error naming the file. PDF and SVG are completed by finish, while PNG is drawn in memory
 * and written at the end.
 */
#include "interface/model/export.hpp"

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <glibmm/error.h>
#include <gtk/gtk.h>

#include "interface/model/canvas.hpp"
#include "interface/model/node.hpp"

namespace orvandel::interface::model {

namespace {
struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

void check(cairo_status_t status, const std::string& filename) {
  if (status == CAIRO_STATUS_SUCCESS) return;
  // Given its own message because cairo's text would not tell the user that the diagram's extent
  // is the cause.
  if (status == CAIRO_STATUS_INVALID_SIZE)
    throw Glib::Error(G_FILE_ERROR, G_FILE_ERROR_FAILED,
                      "The model is too large for a picture (at most 32767 pixels each way): " + filename);
  throw Glib::Error(G_FILE_ERROR, G_FILE_ERROR_FAILED, filename + ": " + cairo_status_to_string(status));
}

// Closes the surface, which completes the file, and reports what went wrong on the way.
void finish(cairo_t* cr, cairo_surface_t* surface, const std::string& filename) {
  // The context is asked first, since a drawing error is kept there. The surface is asked after
  // finishing, when the remaining output has been written.
  check(cairo_status(cr), filename);
  cairo_surface_finish(surface);
  check(cairo_surface_status(surface), filename);
}

// The nodes drawn at rest while it lives: a file shows the model, not the selection's frame and
// handles, a hover or an edit in progress on screen.
class AtRest {
public:
  // Remembers just the nodes that were in some mode. It must come before measuring and drawing, so
  // both see the nodes at rest.
  explicit AtRest(Canvas& canvas) {
    for (const auto& node : *canvas.get_nodes()) {
      if (!node || node->get_mode() == NodeMode::NONE) continue;
      m_modes.emplace_back(node, node->get_mode());
      node->reset_mode();
    }
  }
  // Restores the modes also when check throws. Declared first in each export, the guard goes last,
  // after the context and surface.
  ~AtRest() {
    for (const auto& [node, mode] : m_modes) node->set_mode(mode);
  }
  AtRest(const AtRest&) = delete;
  AtRest& operator=(const AtRest&) = delete;

private:
  std::vector<std::pair<NodePtr, std::uint32_t>> m_modes;
};

void render_background(Canvas& canvas, cairo_t* cr, double x, double y, double w, double h) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_render_background(gtk_widget_get_style_context(GTK_WIDGET(canvas.gobj())), cr, x, y, w, h);
  G_GNUC_END_IGNORE_DEPRECATIONS
}
}  // namespace

void Export::to_pdf(const std::string& filename) {
  AtRest rest(m_canvas);
  const Canvas::Rect r = m_canvas.document_rectangle();
  // The size is in points, 72 to the inch: 8.5 by 11 inches.
  SurfacePtr surface(cairo_pdf_surface_create(filename.c_str(), 612, 792));
  check(cairo_surface_status(surface.get()), filename);
  ContextPtr cr(cairo_create(surface.get()));
  // An empty diagram has no extent to fit: its page stays blank.
  if (r.width > 0 && r.height > 0) {
    // The page less 36 points on each side leaves 540 by 720. A 1080 by 720 diagram gives min(0.5,
    // 1) = 0.5; a small one is enlarged.
    const double s = std::min(540 / r.width, 720 / r.height);
    cairo_scale(cr.get(), s, s);
    // Follows the scale, so the offset is in diagram units: at s = 0.5 the margin is 72 units,
    // which come out as 36 points.
    cairo_translate(cr.get(), 36 / s - r.x, 36 / s - r.y);
    render_background(m_canvas, cr.get(), r.x, r.y, r.width, r.height);
    m_canvas.draw_all(cr.get(), 0, 0);
  }
  cairo_show_page(cr.get());
  finish(cr.get(), surface.get(), filename);
}

void Export::to_png(const std::string& filename, bool transparent) {
  AtRest rest(m_canvas);
  const Canvas::Rect r = m_canvas.document_rectangle();
  // Ten pixels of margin on each side; the cast drops the fraction, so a width of 300.7 gives 320.
  const int width = static_cast<int>(r.width + 20), height = static_cast<int>(r.height + 20);
  SurfacePtr surface(cairo_image_surface_create(transparent ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height));
  check(cairo_surface_status(surface.get()), filename);
  ContextPtr cr(cairo_create(surface.get()));
  // Painted before the translation, in picture coordinates, so it covers the margin too.
  if (!transparent) render_background(m_canvas, cr.get(), 0, 0, width, height);
  cairo_translate(cr.get(), 10 - r.x, 10 - r.y);
  m_canvas.draw_all(cr.get(), 0, 0);
  check(cairo_status(cr.get()), filename);
  cairo_surface_flush(surface.get());
  check(cairo_surface_write_to_png(surface.get(), filename.c_str()), filename);
}

void Export::to_svg(const std::string& filename) {
  AtRest rest(m_canvas);
  const Canvas::Rect r = m_canvas.document_rectangle();
  // Same margins as the PNG, but no background is painted.
  SurfacePtr surface(
      cairo_svg_surface_create(filename.c_str(), static_cast<int>(r.width + 20), static_cast<int>(r.height + 20)));
  check(cairo_surface_status(surface.get()), filename);
  cairo_svg_surface_restrict_to_version(surface.get(), CAIRO_SVG_VERSION_1_1);
  ContextPtr cr(cairo_create(surface.get()));
  cairo_translate(cr.get(), 10 - r.x, 10 - r.y);
  m_canvas.draw_all(cr.get(), 0, 0);
  cairo_show_page(cr.get());
  finish(cr.get(), surface.get(), filename);
}

}  // namespace orvandel::interface::model
