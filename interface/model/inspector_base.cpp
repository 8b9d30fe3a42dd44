/*
 * Links the rows of a builder-made property page to the node bound to it, in both directions. bind
 * stores the node and fill copies its values into the rows; an edit in a row runs a handler, which
 * reads the row and changes the node through write. The two directions share m_filling: while fill
 * runs, the change signals it causes are dropped by write instead of going back into the node.
 * Pages may have different rows, so a row the resource lacks is skipped, and fields of one node
 * class are reached by dynamic_cast.
 */
#include "interface/model/inspector_base.hpp"

#include <adwaita.h>
#include <cstdlib>
#include <type_traits>

#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>
#include <pangomm/fontdescription.h>

#include "interface/dialogs/text_view_dialog.hpp"
#include "interface/helpers/action_helper.hpp"
#include "interface/helpers/color_helper.hpp"
#include "interface/helpers/signal_guard.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/model/entity.hpp"
#include "interface/model/image.hpp"
#include "interface/model/line.hpp"
#include "interface/model/note.hpp"
#include "interface/model/relation.hpp"
#include "interface/model/style.hpp"
#include "interface/model/text.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::model {

using helpers::ColorHelper;

namespace {
std::string text_of(GtkEditable* editable) {
  const char* text = editable ? gtk_editable_get_text(editable) : nullptr;
  return text ? text : "";
}

// Reads a decimal point whatever the locale and stops at the first character that does not fit:
// "12.5" gives 12.5, while "abc" or an empty row gives 0.
double number_of(GtkEditable* editable) { return g_ascii_strtod(text_of(editable).c_str(), nullptr); }

int integer_of(GtkEditable* editable) { return static_cast<int>(std::strtol(text_of(editable).c_str(), nullptr, 10)); }

// A missing row, or one of another widget type, is passed over, so fill can try rows the page does
// not have. Setting a new text emits "changed", which runs the row's handler at once.
void set_text(GObject* row, const std::string& text) {
  if (row && GTK_IS_EDITABLE(row)) gtk_editable_set_text(GTK_EDITABLE(row), text.c_str());
}

// The spin button clamps the value to the limits set by range, so the row can show another number
// than the node holds; m_filling keeps that number from being written back.
void set_number(GObject* row, double value) {
  if (row && GTK_IS_SPIN_BUTTON(row)) gtk_spin_button_set_value(GTK_SPIN_BUTTON(row), value);
}

// Connects a GTK signal of `row` to a member of the page. `Middle` is the type of the argument a
// signal passes between its widget and the data ("icon-press", "notify::"), void for none.
template <class Widget, class Middle = void, class Handler>
void on(GObject* row, const char* signal, InspectorBase* page, Handler handler) {
  if (!row) return;
  struct Closure {
    InspectorBase* page;
    Handler handler;
  };
  // The page and the handler travel as one heap block, since a C callback has a single data
  // pointer; `destroy` is handed along to free it.
  auto* closure = new Closure{page, handler};
  auto destroy = [](gpointer data, GClosure*) { delete static_cast<Closure*>(data); };
  // The callback's parameters must match the signal: if the middle argument were left out, `data`
  // would receive it instead of the closure.
  if constexpr (std::is_void_v<Middle>) {
    helpers::SignalGuard::connect(
        row, signal,
        [](Widget* widget, gpointer data) {
          auto* closure = static_cast<Closure*>(data);
          (closure->page->*(closure->handler))(widget);
        },
        closure, destroy);
  } else {
    helpers::SignalGuard::connect(
        row, signal,
        [](Widget* widget, Middle, gpointer data) {
          auto* closure = static_cast<Closure*>(data);
          (closure->page->*(closure->handler))(widget);
        },
        closure, destroy);
  }
}

// Allows whole numbers from 0 to `upper`. The page size, the last argument, is 0 because a larger
// one would lower the highest reachable value by that amount. The new adjustment is floating and
// the spin button takes it over, so nothing is released here.
void range(GObject* row, double upper, double step, double page) {
  if (!row || !GTK_IS_SPIN_BUTTON(row)) return;
  GtkAdjustment* adjustment = gtk_adjustment_new(0, 0, upper, step, page, 0);
  gtk_spin_button_set_adjustment(GTK_SPIN_BUTTON(row), adjustment);
  gtk_spin_button_set_digits(GTK_SPIN_BUTTON(row), 0);
}
}  // namespace

// `root` is the one object the resource must have; the constructor throws without it. The rows are
// connected last, when the builder holds them, and as no node is bound yet, a signal raised during
// that set-up changes nothing.
InspectorBase::InspectorBase(const char* type_name, const std::string& resource)
    : Glib::ObjectBase(type_name), m_builder(helpers::create_builder(resource)) {
  GObject* root = gtk_builder_get_object(m_builder->gobj(), "root");
  if (!root) throw helpers::MissingWidget("missing widget 'root' in " + resource);
  set_child(*Glib::wrap(GTK_WIDGET(root)));
  set_size_request(160, -1);
  connect_rows();
}

InspectorBase::~InspectorBase() = default;

GObject* InspectorBase::get_row(const char* id) const { return gtk_builder_get_object(m_builder->gobj(), id); }

void InspectorBase::connect_rows() {
  using Self = InspectorBase;
  on<GtkEditable>(get_row("object_name"), "changed", this, &Self::node_name_change_handler);
  on<GtkEditable>(get_row("schema"), "changed", this, &Self::node_schema_change_handler);
  on<GtkEditable>(get_row("text"), "changed", this, &Self::node_text_change_handler);
  on<GtkEntry, GtkEntryIconPosition>(get_row("text"), "icon-press", this, &Self::text_icon_press_handler);
  on<GtkEditable>(get_row("image"), "changed", this, &Self::node_image_change_handler);
  on<GtkEntry, GtkEntryIconPosition>(get_row("image"), "icon-press", this, &Self::image_icon_press_handler);
  on<GtkEditable>(get_row("left"), "changed", this, &Self::left_value_change_handler);
  on<GtkEditable>(get_row("top"), "changed", this, &Self::top_value_change_handler);
  on<GtkEditable>(get_row("width"), "changed", this, &Self::width_value_change_handler);
  on<GtkEditable>(get_row("height"), "changed", this, &Self::height_value_change_handler);
  on<GtkEditable>(get_row("padding"), "changed", this, &Self::padding_value_change_handler);
  on<GtkEditable>(get_row("object_opacity"), "changed", this, &Self::opacity_value_change_handler);
  on<GtkEditable>(get_row("line_width"), "changed", this, &Self::line_width_value_change_handler);
  on<GtkEditable>(get_row("fill_color"), "changed", this, &Self::fill_color_change_handler);
  on<GtkEditable>(get_row("font_color"), "changed", this, &Self::font_color_change_handler);
  on<GtkEditable>(get_row("line_color"), "changed", this, &Self::line_color_change_handler);
  for (const char* id : {"fill_color", "font_color", "line_color"})
    on<GtkEntry, GtkEntryIconPosition>(get_row(id), "icon-press", this, &Self::color_icon_press_handler);
  on<GtkFontButton>(get_row("font_size"), "font-set", this, &Self::font_set_handler);
  on<GtkEditable>(get_row("line_style"), "changed", this, &Self::line_style_change_handler);
  on<AdwComboRow, GParamSpec*>(get_row("line_begin_style"), "notify::selected", this, &Self::line_begin_change_handler);
  on<AdwComboRow, GParamSpec*>(get_row("line_end_style"), "notify::selected", this, &Self::line_end_change_handler);
  for (const char* id : {"entity_source", "entity_target", "field_source", "field_target"}) {
    GObject* row = get_row(id);
    if (!row) continue;
    // Four rows share one handler, so each carries its own id. The id is a string literal and
    // lives as long as the program, so the bare pointer is stored without a copy or a destroy
    // function.
    g_object_set_data(row, "orvandel-property", const_cast<char*>(id));
    helpers::SignalGuard::connect(
        row, "changed",
        [](GtkEditable* editable, gpointer page) {
          auto* property = static_cast<const char*>(g_object_get_data(G_OBJECT(editable), "orvandel-property"));
          static_cast<InspectorBase*>(page)->relation_text_change_handler(editable, property);
        },
        this);
  }

  for (const char* id : {"left", "top", "width", "height"}) range(get_row(id), 500000, 10, 100);
  for (const char* id : {"padding", "object_opacity", "line_width"}) range(get_row(id), 100, 1, 10);
  for (const char* id : {"line_begin_style", "line_end_style"}) {
    GObject* row = get_row(id);
    if (!row) continue;
    GtkStringList* names = gtk_string_list_new(nullptr);
    // The position in the list has to equal the numeric value of the ArrowKind, because fill and
    // the two arrow handlers cast straight between them: position 3 is the kind with value 3.
    for (int value = 0; value <= 10; ++value) gtk_string_list_append(names, get_enum_arrow_name(value).c_str());
    adw_combo_row_set_model(ADW_COMBO_ROW(row), G_LIST_MODEL(names));
    g_object_unref(names);
  }
}

// A null node is refused with a logged critical and the earlier binding stays. fill works on
// m_node, so the node is stored first.
void InspectorBase::bind(const NodePtr& node) {
  g_return_if_fail(node != nullptr);
  m_node = node;
  if (accepts(*node)) fill();
}

void InspectorBase::fill() {
  // Showing a node writes nothing back into it.
  m_filling = true;
  Node& node = *m_node;
  Style& style = node.get_style();
  set_text(get_row("object_name"), node.get_name());
  if (auto* entity = dynamic_cast<Entity*>(&node)) set_text(get_row("schema"), entity->get_schema());
  if (auto* relation = dynamic_cast<model::Relation*>(&node)) {
    set_text(get_row("schema"), relation->get_schema());
    set_text(get_row("entity_source"), relation->get_entity_source());
    set_text(get_row("entity_target"), relation->get_entity_target());
    set_text(get_row("field_source"), relation->get_field_source());
    set_text(get_row("field_target"), relation->get_field_target());
  }
  if (auto* note = dynamic_cast<Note*>(&node)) set_text(get_row("text"), note->get_text());
  if (auto* text = dynamic_cast<Text*>(&node)) set_text(get_row("text"), text->get_text());
  if (auto* image = dynamic_cast<Image*>(&node)) set_text(get_row("image"), image->get_filename());
  set_number(get_row("left"), node.get_left());
  set_number(get_row("top"), node.get_top());
  set_number(get_row("width"), node.get_width());
  set_number(get_row("height"), node.get_height());
  set_number(get_row("padding"), style.get_padding());
  set_number(get_row("object_opacity"), style.get_opacity());
  set_number(get_row("line_width"), style.get_line_width());
  set_text(get_row("fill_color"), ColorHelper::color_text_from_rgba(style.get_fill_color(), true));
  set_text(get_row("font_color"), ColorHelper::color_text_from_rgba(style.get_font_color(), true));
  set_text(get_row("line_color"), ColorHelper::color_text_from_rgba(style.get_line_color(), true));
  set_text(get_row("line_style"), style.get_line_dash().to_string());
  if (GObject* button = get_row("font_size"); button && GTK_IS_FONT_CHOOSER(button)) {
    gchar* font = g_strdup_printf("%s %d", style.get_font_name().c_str(), style.get_font_size());
    gtk_font_chooser_set_font(GTK_FONT_CHOOSER(button), font);
    g_free(font);
  }
  if (auto* line = dynamic_cast<Line*>(&node)) {
    if (GObject* row = get_row("line_begin_style"))
      adw_combo_row_set_selected(ADW_COMBO_ROW(row), static_cast<guint>(line->get_arrow_begin()));
    if (GObject* row = get_row("line_end_style"))
      adw_combo_row_set_selected(ADW_COMBO_ROW(row), static_cast<guint>(line->get_arrow_end()));
  }
  m_filling = false;
}

// The way from a row to the node. Edits are ignored while fill runs or when no node is bound;
// otherwise the change is made first and touch follows, so whatever touch sets off meets the new
// value.
template <class F> void InspectorBase::write(F&& write) {
  if (m_filling || !m_node) return;
  write(*m_node);
  m_node->touch();
}

void InspectorBase::node_name_change_handler(GtkEditable* editable) {
  write([&](Node& node) { node.set_name(text_of(editable)); });
}

void InspectorBase::left_value_change_handler(GtkEditable* editable) {
  write([&](Node& node) { node.set_left(number_of(editable)); });
}

void InspectorBase::top_value_change_handler(GtkEditable* editable) {
  write([&](Node& node) { node.set_top(number_of(editable)); });
}

// A row emptied during typing reads as 0, so the setter can be given 0 before the final number.
void InspectorBase::width_value_change_handler(GtkEditable* editable) {
  write([&](Node& node) { node.set_width(number_of(editable)); });
}

void InspectorBase::height_value_change_handler(GtkEditable* editable) {
  write([&](Node& node) { node.set_height(number_of(editable)); });
}

void InspectorBase::padding_value_change_handler(GtkEditable* editable) {
  write([&](Node& node) { node.get_style().set_padding(integer_of(editable)); });
}

void InspectorBase::opacity_value_change_handler(GtkEditable* editable) {
  write([&](Node& node) { node.get_style().set_opacity(integer_of(editable)); });
}

void InspectorBase::line_width_value_change_handler(GtkEditable* editable) {
  write([&](Node& node) { node.get_style().set_line_width(integer_of(editable)); });
}

void InspectorBase::fill_color_change_handler(GtkEditable* editable) {
  write([&](Node& node) { node.get_style().set_fill_color(ColorHelper::rgba_from_color_text(text_of(editable))); });
}

void InspectorBase::font_color_change_handler(GtkEditable* editable) {
  write([&](Node& node) { node.get_style().set_font_color(ColorHelper::rgba_from_color_text(text_of(editable))); });
}

void InspectorBase::line_color_change_handler(GtkEditable* editable) {
  write([&](Node& node) { node.get_style().set_line_color(ColorHelper::rgba_from_color_text(text_of(editable))); });
}

void InspectorBase::font_set_handler(GtkFontButton* button) {
  write([&](Node& node) {
    gchar* font = gtk_font_chooser_get_font(GTK_FONT_CHOOSER(button));
    Pango::FontDescription description(font ? font : "");
    g_free(font);
    Style& style = node.get_style();
    // Pango counts sizes in units of 1/1024 point: 12 points arrive as 12288 and give 12, while
    // 10.5 points (10752) are cut to 10.
    style.set_font_size(description.get_size() / PANGO_SCALE);
    const std::string family = description.get_family();
    // An empty family, as from an empty font string, becomes "Sans". apply_font comes after both
    // setters so that it meets the new size and name together.
    style.set_font_name(family.empty() ? "Sans" : family);
    style.apply_font();
  });
}

// Takes the whole numbers out of free text and skips words: "4, 2 dash 1" gives 4, 2, 1, and "a4"
// gives nothing because the second alternative swallows it as a word. Text without numbers gives
// an empty list. The pattern is compiled once and kept for later calls.
std::vector<double> InspectorBase::parse_line_style(const std::string& text) {
  static GRegex* pattern = g_regex_new("\\s*(?<data>\\d+)[\\s,]*|\\s*\\w+[\\s,]*",
                                       GRegexCompileFlags(G_REGEX_CASELESS | G_REGEX_MULTILINE | G_REGEX_OPTIMIZE),
                                       GRegexMatchFlags(0), nullptr);
  std::vector<double> numbers;
  // The match info points into this copy instead of duplicating it, so the copy is freed after the
  // match info below.
  gchar* stripped = g_strstrip(g_strdup(text.c_str()));
  GMatchInfo* match = nullptr;
  g_regex_match(pattern, stripped, GRegexMatchFlags(0), &match);
  while (g_match_info_matches(match)) {
    gchar* data = g_match_info_fetch_named(match, "data");
    // A word matches without filling the group, so its data is empty or null and adds no number.
    if (data && *data) numbers.push_back(g_ascii_strtod(data, nullptr));
    g_free(data);
    GError* error = nullptr;
    // Running out of matches also returns false but sets no error; only a real failure is logged,
    // and the numbers found so far are still returned.
    if (!g_match_info_next(match, &error) && error) {
      vossa::foundation::LoggingService::warning(nullptr, "Line style failed: %s", error->message);
      g_error_free(error);
      break;
    }
  }
  g_match_info_free(match);
  g_free(stripped);
  return numbers;
}

void InspectorBase::line_style_change_handler(GtkEditable* editable) {
  write([&](Node& node) {
    // The dash is edited in place, not through a setter of Style, so the style's change signal is
    // emitted here, once the new pattern is in.
    node.get_style().get_line_dash().set_pattern(parse_line_style(text_of(editable)));
    node.get_style().signal_notify().emit("line-dash");
  });
}

void InspectorBase::line_begin_change_handler(AdwComboRow* row) {
  write([&](Node& node) {
    if (auto* line = dynamic_cast<Line*>(&node))
      line->set_arrow_begin(static_cast<ArrowKind>(adw_combo_row_get_selected(row)));
  });
}

void InspectorBase::line_end_change_handler(AdwComboRow* row) {
  write([&](Node& node) {
    if (auto* line = dynamic_cast<Line*>(&node))
      line->set_arrow_end(static_cast<ArrowKind>(adw_combo_row_get_selected(row)));
  });
}

// Nothing is written to the node here; a new text in the entry reaches it through the row's own
// "changed" handler.
void InspectorBase::color_icon_press_handler(GtkEntry* entry) {
  auto* widget = Glib::wrap(GTK_WIDGET(entry));
  ColorHelper::choose_rgba_color(*widget, "text", text_of(GTK_EDITABLE(entry)), true);
}

void InspectorBase::text_icon_press_handler(GtkEntry* entry) {
  auto* dialog = new dialogs::TextViewDialog(*Glib::wrap(GTK_WIDGET(entry)), _("Edit text in editor"));
  if (auto* window = dynamic_cast<Gtk::Window*>(get_root())) dialog->set_transient_for(*window);
  // Deleting the dialog inside its own hide signal would destroy the object that is still
  // emitting, so the deletion waits until the main loop is idle.
  dialog->signal_hide().connect([dialog] { Glib::signal_idle().connect_once([dialog] { delete dialog; }); });
  dialog->present();
}

void InspectorBase::node_schema_change_handler(GtkEditable* editable) {
  write([&](Node& node) {
    if (auto* entity = dynamic_cast<Entity*>(&node)) entity->set_schema(text_of(editable));
    else if (auto* relation = dynamic_cast<model::Relation*>(&node)) relation->set_schema(text_of(editable));
  });
}

void InspectorBase::node_text_change_handler(GtkEditable* editable) {
  write([&](Node& node) {
    if (auto* note = dynamic_cast<Note*>(&node)) note->set_text(text_of(editable));
    else if (auto* text = dynamic_cast<Text*>(&node)) text->set_text(text_of(editable));
  });
}

// set_filename tries to load at each change, so a half-typed path that names no file logs a
// warning and the previous picture stays. A name set here was not read from a document, so an
// absolute path is accepted.
void InspectorBase::node_image_change_handler(GtkEditable* editable) {
  write([&](Node& node) {
    if (auto* image = dynamic_cast<Image*>(&node)) image->set_filename(text_of(editable));
  });
}

void InspectorBase::image_icon_press_handler(GtkEntry* entry) {
  helpers::ActionHelper::load_image_file(*Glib::wrap(GTK_WIDGET(entry)), "text");
}

// `property` is the row's id, attached in connect_rows. It is compared by content, and an id other
// than these four changes no field.
void InspectorBase::relation_text_change_handler(GtkEditable* editable, const char* property) {
  write([&](Node& node) {
    auto* relation = dynamic_cast<model::Relation*>(&node);
    if (!relation || !property) return;
    const std::string value = text_of(editable), name = property;
    if (name == "entity_source") relation->set_entity_source(value);
    else if (name == "entity_target") relation->set_entity_target(value);
    else if (name == "field_source") relation->set_field_source(value);
    else if (name == "field_target") relation->set_field_target(value);
  });
}

}  // namespace orvandel::interface::model
