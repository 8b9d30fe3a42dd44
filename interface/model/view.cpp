/*
 * Gives a view box its columns from the MetaView it holds, and its own dash and colours. Loading
 * works through read_meta, which needs no View, and load_ahead, which uses an object already read
 * or reads one itself.
 */
#include "interface/model/view.hpp"

#include "interface/model/json_member.hpp"
#include "interface/model/meta_json.hpp"
#include "interface/model/style.hpp"
#include "marnel/meta/meta_view.hpp"

namespace orvandel::interface::model {

namespace meta = ::orvandel::model::meta;
using ::orvandel::model::core::ClassBuilder;
using ::orvandel::model::core::ClassInfo;

const ClassInfo& View::class_info() {
  static const ClassInfo info =
      ClassBuilder<View, Entity>("OrvandelInterfaceModelView").property("meta", &View::get_meta).build();
  return info;
}

View::View() : m_meta(meta::MetaView::create()) {
  set_kind(NodeKind::VIEW);
  Style& style = get_style();
  style.get_line_dash().set_pattern({7, 3});
  Gdk::RGBA fill, line;
  // Gdk::RGBA takes channels from 0 to 1, so 100 becomes about 0.39. The .0 matters: an integer
  // division would give 0.
  fill.set_rgba(100 / 255.0, 181 / 255.0, 246 / 255.0, 0.3);
  line.set_rgba(37 / 255.0, 84 / 255.0, 199 / 255.0, 1);
  style.set_fill_color(fill);
  style.set_line_color(line);
}

const Entity::Columns& View::get_columns() const { return m_meta ? m_meta->get_columns() : Entity::get_columns(); }

void View::save(JsonBuilder* builder) { save_with_meta(builder, "view", m_meta.get()); }

void View::load(ContentValue object) { load_ahead(object, nullptr); }

void View::load_ahead(ContentValue object, const std::shared_ptr<meta::MetaObject>& ahead) {
  ContentValue view;
  // A failed load leaves the present meta in place.
  if (!load_with_meta(object, "view", view)) return;
  // The meta becomes null when `view` is empty or the object read is not a MetaView.
  set_meta(view ? std::dynamic_pointer_cast<meta::MetaView>(ahead ? ahead : read_meta(object)) : nullptr);
}

std::shared_ptr<meta::MetaObject> View::read_meta(ContentValue object) {
  ContentValue view = json_member::get_object(object, "view");
  return view ? MetaJson::read(view, meta::MetaView::class_info()) : nullptr;
}

}  // namespace orvandel::interface::model
