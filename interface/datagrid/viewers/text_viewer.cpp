/*
 * Ties one cell's value to an editable, highlighted text buffer in both directions. A redraw runs
 * from update_view_content to set_text, which raises m_updating so that the buffer's "changed"
 * signal is not taken for typing. Real typing reaches buffer_changed_handler, which writes into a
 * text value at once. The buffer exists only after initialize, so methods that touch it test for
 * null first, and initialize ends with a redraw to show a value bound earlier.
 */
#include "interface/datagrid/viewers/text_viewer.hpp"

#include <giomm/simpleaction.h>
#include <giomm/simpleactiongroup.h>
#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <glibmm/regex.h>
#include <gtksourceview/gtksource.h>

#include "interface/editor/code_view.hpp"
#include "interface/helpers/action_helper.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/signal_guard.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/data/row_model.hpp"
#include "marnel/data/value_string.hpp"

namespace orvandel::interface::datagrid {

using vossa::foundation::AsyncCallback;

TextViewer::TextViewer() {
  set_name("text");
  m_actions = Gio::SimpleActionGroup::create();
  m_actions->add_action("detection", sigc::mem_fun(*this, &TextViewer::language_detection_handler));
  m_highlight =
      Gio::SimpleAction::create("highlight", Glib::VARIANT_TYPE_STRING, Glib::Variant<Glib::ustring>::create("sql"));
  // With a handler on "activate" the action no longer takes the new state by itself; set_language
  // stores it, which moves the mark in the menu.
  m_highlight->signal_activate().connect([this](const Glib::VariantBase& parameter) {
    set_language(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get());
  });
  m_actions->add_action(m_highlight);
  insert_action_group("TextViewer", m_actions);
}

TextViewer::~TextViewer() {
  // The handler was connected with a bare `this`, so a later change of the buffer would call into
  // a destroyed viewer.
  if (m_buffer && m_changed_handler) g_signal_handler_disconnect(m_buffer, m_changed_handler);
}

void TextViewer::initialize(Gtk::Box& toolbar) {
  if (m_initialized) return;
  m_code = Gtk::make_managed<editor::CodeView>();
  // Without the settings service (a bare test) the editor works as a plain one.
  if (auto setting = helpers::ServiceHelper::setting()) m_code->initialize(setting, nullptr, true);
  m_view = m_code->editor;
  m_buffer = m_code->buffer;
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(m_view), GTK_WRAP_WORD_CHAR);
  m_changed_handler = helpers::SignalGuard::connect_swapped(
      m_buffer, "changed", [](TextViewer* self) { self->buffer_changed_handler(); }, this);
  m_code->set_hexpand(true);
  m_code->set_vexpand(true);
  append(*m_code);

  // The editor's own menu items stay; the language choice is added after them.
  if (!gtk_text_view_get_extra_menu(GTK_TEXT_VIEW(m_view))) {
    GMenu* menu = g_menu_new();
    gtk_text_view_set_extra_menu(GTK_TEXT_VIEW(m_view), G_MENU_MODEL(menu));
    // The text view keeps its own reference to the menu, so the one from g_menu_new is dropped
    // here.
    g_object_unref(menu);
  }
  // Asked again because the menu may have just been set. Only a GMenu can be appended to; with
  // another kind of model the language entry is left out.
  if (auto* extra = gtk_text_view_get_extra_menu(GTK_TEXT_VIEW(m_view)); extra && G_IS_MENU(extra)) {
    auto section = g_menu_new();
    auto languages = helpers::ActionHelper::build_language_menu("TextViewer.highlight", true);
    g_menu_append_submenu(section, _("Highlight language"), G_MENU_MODEL(languages->gobj()));
    g_menu_append_section(G_MENU(extra), nullptr, G_MENU_MODEL(section));
    g_object_unref(section);
  }

  add_file_drop_target();
  CellViewerBase::initialize(toolbar);
  update_view_content();
}

std::string TextViewer::get_text() const {
  if (!m_buffer) return {};
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(GTK_TEXT_BUFFER(m_buffer), &start, &end);
  // TRUE includes invisible text, so nothing hidden is lost when the result is written into the
  // value. The returned copy belongs to the caller.
  char* text = gtk_text_buffer_get_text(GTK_TEXT_BUFFER(m_buffer), &start, &end, TRUE);
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

void TextViewer::set_text(const std::string& text) {
  if (!m_buffer) return;
  m_updating = true;
  // The same text is not written again, so the cursor stays where the user left it.
  if (get_text() != text) m_code->set_text(text);
  m_updating = false;
  language_detection_handler();
}

void TextViewer::update_view_content() {
  if (!m_buffer) return;
  auto value = bound_value();
  if (!m_row_model || !value) return set_text("");
  // "(Null)" is display text only: m_updating keeps it from being recorded as an edit.
  set_text(value->get_is_null() ? "(Null)" : value->to_string());
}

// Trims outer whitespace, then takes the first test that matches, so the order decides for text
// that fits several. "  a {color:red} " is cut to "a {color:red}"; it has no XML prolog or HTML
// tag, and "a {" matches the CSS pattern. Blank text matches nothing and gives "text".
std::string TextViewer::detect_language(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  const Glib::ustring stripped =
      first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
  static const auto html = Glib::Regex::create("<!doctype html>|<html\\s+\\w+=\"\\w+\">");
  static const auto css = Glib::Regex::create("[\\w\\.\\-\\:]+[\\s]*{");
  static const auto json = Glib::Regex::create("{[\\r\\n\\s\\t]+\"[\\w]+\"\\s*:");
  // Searching backwards from position 0 can only match at the very start, so a prolog further
  // inside the text does not count.
  if (stripped.raw().rfind("<?xml", 0) == 0) return "xml";
  if (html->match(stripped)) return "html";
  if (css->match(stripped)) return "css";
  if (json->match(stripped)) return "json";
  return "text";
}

void TextViewer::language_detection_handler() { set_language(detect_language(get_text())); }

void TextViewer::set_language(const std::string& id) {
  if (m_buffer) {
    // An id the manager does not know gives null, which turns highlighting off; the action's state
    // still takes the id.
    auto* language = gtk_source_language_manager_get_language(gtk_source_language_manager_get_default(), id.c_str());
    gtk_source_buffer_set_language(m_buffer, language);
  }
  m_highlight->set_state(Glib::Variant<Glib::ustring>::create(id));
}

std::string TextViewer::get_language() const {
  if (!m_buffer) return "text";
  auto* language = gtk_source_buffer_get_language(m_buffer);
  return language ? gtk_source_language_get_id(language) : "text";
}

void TextViewer::buffer_changed_handler() {
  if (m_updating) return;
  m_dirty = true;
  // The cast is also null when nothing is bound, so that case takes the idle route below too. For
  // a text value the new content is set between the two signals, so listeners to the first still
  // find the old text.
  if (auto* text = dynamic_cast<model::data::ValueString*>(bound_value().get())) {
    emit_changing();
    text->set_itsvalue(get_text());
    emit_changed();
    return;
  }
  // Another kind (NULL) keeps its value, and the redraw that puts its text back must not run
  // inside the buffer's own change.
  Glib::signal_idle().connect_once([this, closing = get_cancellable()] {
    // The cancellable is captured on its own and tested before `this` is touched, since the viewer
    // may be closed before the idle call runs.
    if (!closing->is_cancelled()) emit_changed();
  });
}

void TextViewer::import_async(const std::string& filename, AsyncCallback<void> callback) {
  auto value = bound_value();
  if (!value) return complete_later(callback);
  // Only text and NULL can take a file's content; other kinds are refused before the file is read.
  if (!value->get_is_null() && !dynamic_cast<model::data::ValueString*>(value.get()))
    return complete_later(callback, unsupported(*value));
  import_bytes(
      filename,
      [this, value](std::string bytes) {
        // The value captured at the start gets the bytes, even if the user has moved to another
        // cell while the file loaded.
        if (auto* text = dynamic_cast<model::data::ValueString*>(value.get())) {
          text->set_itsvalue(std::move(bytes));
        } else {
          // Replacing acts on whatever cell is bound now, so it must still be the one the import
          // began with; otherwise the other cell would be overwritten.
          if (bound_value() != value) return false;
          // A NULL cell becomes a text value.
          auto type = value->get_data_type();
          if (!model::data::is_text_type(type)) type = model::data::DataType::STRING;
          replace_bound_value(model::data::ValueString::create(std::move(bytes), type));
        }
        return true;
      },
      std::move(callback));
}

}  // namespace orvandel::interface::datagrid
