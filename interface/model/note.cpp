/*
 * Paints a note as a filled rectangle with wrapped text on top. Colours, padding, opacity and the
 * text layout come from the node's style, while the text is the note's own property.
 */
#include "interface/model/note.hpp"

#include <cairo.h>
#include <glibmm/i18n.h>
#include <pango/pangocairo.h>

#include "interface/model/edit_style.hpp"
#include "interface/model/model_helper.hpp"

namespace orvandel::interface::model {

using ::orvandel::model::core::ClassBuilder;
using ::orvandel::model::core::ClassInfo;

const ClassInfo& Note::class_info() {
  static const ClassInfo info =
      ClassBuilder<Note, Node>("OrvandelInterfaceModelNote").property("text", &Note::get_text, &Note::set_text).build();
  return info;
}

Note::Note() : m_text(_("Note")) {
  set_kind(NodeKind::NOTE);
  // The style must be replaced before the colour is set; the other way round, the colour would go
  // to the default style that is dropped here.
  set_style(EditStyle::create());
  Gdk::RGBA yellow;
  yellow.set_rgba(255 / 255.0, 232 / 255.0, 107 / 255.0, 1);
  get_style().set_fill_color(yellow);
}

void Note::draw_content(cairo_t* cr, double, double) {
  const double l = get_left(), t = get_top(), w = get_width(), h = get_height();
  // Written as a negation so that NaN is turned away along with zero and negative sizes, which a
  // resize can produce.
  if (!(w > 0) || !(h > 0)) return;
  Style& style = get_style();
  const double f = style.opacity_factor();
  cairo_rectangle(cr, l, t, w, h);
  ModelHelper::set_color(cr, style.get_fill_color(), f);
  cairo_fill(cr);
  const auto& layout = style.get_text_layout();
  // Without a layout the note still shows its background.
  if (!layout) return;
  const int p = style.get_padding();
  ModelHelper::set_color(cr, style.get_font_color(), f);
  // Pango measures in 1/1024 pixel: a width of 200 with padding 8 leaves 184 pixels, or 188416
  // units.
  layout->set_width(static_cast<int>((w - 2 * p) * PANGO_SCALE));
  layout->set_height(static_cast<int>((h - 2 * p) * PANGO_SCALE));
  layout->set_wrap(Pango::WrapMode::WORD_CHAR);
  layout->set_ellipsize(Pango::EllipsizeMode::END);
  // A text that is not valid markup is shown as it was written.
  if (pango_parse_markup(m_text.c_str(), -1, 0, nullptr, nullptr, nullptr, nullptr)) layout->set_markup(m_text);
  else layout->set_text(m_text);
  cairo_move_to(cr, l + p, t + p);
  pango_cairo_show_layout(cr, layout->gobj());
}

}  // namespace orvandel::interface::model
