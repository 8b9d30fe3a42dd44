#include "interface/editor/code_view.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include <glibmm/error.h>
#include <glibmm/fileutils.h>
#include <glibmm/i18n.h>
#include <glibmm/miscutils.h>
#include <glibmm/ustring.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/overlay.h>
#include <gtkmm/revealer.h>
#include <gtkmm/togglebutton.h>

#include "interface/editor/code_config.hpp"
#include "interface/editor/code_utils.hpp"
#include "interface/editor/highlight_languages.hpp"
#include "interface/editor/search_driver.hpp"
#include "interface/helpers/key_actions.hpp"
#include "interface/helpers/signal_guard.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/helpers/user_folders.hpp"
#include "interface/intellisense/intelli_sense_completion.hpp"
#include "interface/setting/editor_setting.hpp"
#include "interface/setting/general_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/core/regular_file.hpp"
#include "marnel/setting/server.hpp"

namespace orvandel::interface::editor {

using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;

namespace {

// The font rule's provider sits at the application's priority, above the theme.
constexpr guint style_priority = 600;

// Finds the objects that are used through the C API. The caller gets a borrowed pointer, and a
// missing id throws here instead of letting a null pointer reach the casts in the constructor.
GObject* builder_object(const Glib::RefPtr<Gtk::Builder>& builder, const char* id) {
  GObject* object = gtk_builder_get_object(builder->gobj(), id);
  if (!object) throw helpers::MissingWidget(std::string("missing object '") + id + "' in the .ui file");
  return object;
}

std::string valid_utf8(const std::string& text) {
  // The explicit length matters: a zero byte inside the text counts as invalid and is replaced
  // like other bad bytes, so building the string from the C pointer does not cut the text short.
  gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  std::string result(valid);
  g_free(valid);
  return result;
}

void replace_all_text(std::string& text, const std::string& from, const std::string& to) {
  // The search goes on behind the text just put in, so a replacement that contains the searched
  // text does not loop for ever. What the replacement forms with its surroundings is not looked at
  // again: replacing ".." by "." turns "..." into "..". The searched text must not be empty, since
  // that matches at every position.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

GtkTextIter cursor_iter(GtkSourceBuffer* buffer) {
  GtkTextIter iter;
  auto* text_buffer = GTK_TEXT_BUFFER(buffer);
  gtk_text_buffer_get_iter_at_mark(text_buffer, &iter, gtk_text_buffer_get_insert(text_buffer));
  return iter;
}

}  // namespace

// The search and go-to bars, for the editor to reach after they are built.
struct CodeView::Bars {
  // Plain references, which keep nothing alive: they hold as long as the widgets stay in the tree
  // that bars() puts the two revealers into.
  Gtk::Revealer& revealer_search;
  Gtk::Revealer& revealer_goto;
  Gtk::Box& box_options;
  Gtk::Entry& entry_search;
  Gtk::Entry& entry_replace;
  Gtk::Entry& entry_goto_line;
  Gtk::ToggleButton& button_mode;
  Gtk::Button& button_replace;
  Gtk::Button& button_replace_all;
};

// Delegates so that one builder lives through all the member initialisers of the other
// constructor, which look up their objects in it.
CodeView::CodeView() : CodeView(helpers::create_builder("/app/gtk/code_view.ui")) {}

// The type name registers a GObject type for this class. With a class structure of its own,
// class_init can replace dispose for these editors without changing it for other widgets.
CodeView::CodeView(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelCodeView"),
      Glib::ExtraClassInit(class_init),
      editor(GTK_SOURCE_VIEW(builder_object(builder, "editor"))),
      buffer(GTK_SOURCE_BUFFER(builder_object(builder, "buffer"))),
      m_overlay(helpers::get_widget<Gtk::Overlay>(builder, "overlay")),
      m_box_main(helpers::get_widget<Gtk::Box>(builder, "box_main")),
      m_box_view(helpers::get_widget<Gtk::Box>(builder, "box_view")) {
  set_child(m_overlay);
  // Held until the destructor, which outlives the view's own disposal.
  g_object_ref(buffer);

  m_line_ending = GTK_SOURCE_NEWLINE_TYPE_LF;
  m_encoding = gtk_source_encoding_get_utf8();
  HighlightLanguages::ensure_search_path();
  // The default language is parsed only if nothing else is chosen before the editor is shown.
  helpers::SignalGuard::connect_swapped(
      editor, "map", [](CodeView* self) { self->ensure_language(); }, this);
  gtk_text_buffer_set_max_undo_levels(GTK_TEXT_BUFFER(buffer), 2147483647);
  // The text is kept as it is: a final line break is the file's own, never added or dropped.
  gtk_source_buffer_set_implicit_trailing_newline(buffer, false);

  GtkSourceSearchSettings* settings = gtk_source_search_settings_new();
  // The driver receives the settings here, so the local reference can be dropped. bars() asks the
  // driver for them again when it ties the option buttons to them.
  m_search = std::make_unique<SearchDriver>(editor, buffer, settings);
  g_object_unref(settings);
  m_search->set_highlight(true);

  attach_completion();

  m_style_provider = Gtk::CssProvider::create();
  // The provider is still empty; decorate fills it with the font rule. It is added to this
  // widget's own style context, so the rule styles this editor and not the others.
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(editor)),
                                 GTK_STYLE_PROVIDER(m_style_provider->gobj()), style_priority);

  // The id is kept because reload_async blocks this handler while a file comes in and the
  // destructor disconnects it.
  m_buffer_changed_id = helpers::SignalGuard::connect_swapped(
      buffer, "changed", [](CodeView* self) { self->buffer_changed_handler(); }, this);

  // Ahead of the view's own keys, which would take Control+F and the others for text.
  helpers::KeyActions::attach(*Glib::wrap(GTK_WIDGET(editor)), keys(),
                              {{"find",
                                [this] {
                                  // The selected text becomes the search text. With nothing
                                  // selected get_selection returns an empty string, which clears
                                  // the entry.
                                  show_search_replace(get_selection(), false);
                                  return true;
                                }},
                               {"replace",
                                [this] {
                                  show_search_replace(get_selection(), true);
                                  return true;
                                }},
                               {"goto",
                                [this] {
                                  show_goto_line();
                                  return true;
                                }}},
                              Gtk::PropagationPhase::CAPTURE);
}

CodeView::~CodeView() {
  // Comes first: unfinished loads and saves hold their own reference to this cancellable and learn
  // from it that the editor is gone. A load is also stopped by it.
  m_cancellable->cancel();
  if (m_stand_in) g_object_unref(m_stand_in);
  if (m_streaming_language) g_object_unref(m_streaming_language);
  m_setting_changed.disconnect();
  // Others may hold the buffer longer than this object lives; a change after that would call the
  // handler with a dangling pointer.
  if (m_buffer_changed_id) g_signal_handler_disconnect(buffer, m_buffer_changed_id);
  // The driver was built on the buffer and the view, so it goes before the references to them are
  // given up.
  m_search.reset();
  if (m_file) g_object_unref(m_file);
  g_object_unref(buffer);
  // Pairs with the reference taken in release_view. If that method returned early there is none to
  // give back.
  if (m_view_released) g_object_unref(editor);
}

namespace {
void (*parent_dispose)(GObject*) = nullptr;
}

// Saves the inherited dispose before replacing it. CodeView::dispose must chain to the saved
// function, or the widget's own teardown would not run.
void CodeView::class_init(void* g_class, void*) {
  auto* klass = G_OBJECT_CLASS(g_class);
  parent_dispose = klass->dispose;
  klass->dispose = &CodeView::dispose;
}

// Completion puts its own popovers on the source view, which the view cannot remove when it goes:
// they leave before the widget tree is taken down.
void CodeView::dispose(GObject* object) {
  // The cast gives null when no CodeView stands behind the object any more, as when its C++ part
  // is already destroyed; then only the inherited dispose runs. GObject may dispose an object more
  // than once: the reset does nothing the second time, and release_view checks its flag.
  if (auto* self = dynamic_cast<CodeView*>(Glib::ObjectBase::_get_current_wrapper(object))) {
    self->m_completion.reset();
    self->release_view();
  }
  if (parent_dispose) parent_dispose(object);
}

// Once the line numbers have been drawn, the view's gutter keeps the lines it drew and they keep
// the view: a cycle that taking the widget tree down never ends. Disposing the view out of its
// scroller breaks it; the view object itself stays until this editor is destroyed.
void CodeView::release_view() {
  auto* view = GTK_WIDGET(editor);
  auto* scroller = gtk_widget_get_parent(view);
  // Does its work once, and only while the view sits directly in a scrolled window. The flag also
  // tells the destructor that it has a reference to release.
  if (m_view_released || !scroller || !GTK_IS_SCROLLED_WINDOW(scroller)) return;
  m_view_released = true;
  // Taking the view out of the scroller drops the scroller's reference. This one keeps the object
  // alive for the explicit disposal below and for the destructor.
  g_object_ref(view);
  // The view's disposal leaves the renderers in the gutter it drops.
  GtkSourceGutter* gutter = gtk_source_view_get_gutter(editor, GTK_TEXT_WINDOW_LEFT);
  // Collected first and removed afterwards, because removing a renderer changes the list of
  // children that the loop walks.
  std::vector<GtkSourceGutterRenderer*> renderers;
  for (auto* child = gtk_widget_get_first_child(GTK_WIDGET(gutter)); child; child = gtk_widget_get_next_sibling(child))
    if (GTK_SOURCE_IS_GUTTER_RENDERER(child)) renderers.push_back(GTK_SOURCE_GUTTER_RENDERER(child));
  for (auto* renderer : renderers) gtk_source_gutter_remove(gutter, renderer);
  // The gutter lets go of the lines it drew last only when it draws again: a draw with no
  // renderers left drops them and draws nothing. The view is no longer on screen, so the draw
  // is asked of the gutter's class directly.
  if (auto* draw = GTK_WIDGET_GET_CLASS(gutter)->snapshot) {
    GtkSnapshot* snapshot = gtk_snapshot_new();
    draw(GTK_WIDGET(gutter), snapshot);
    if (GskRenderNode* node = gtk_snapshot_free_to_node(snapshot)) gsk_render_node_unref(node);
  }
  // The view leaves its parent before it is disposed, so the scroller does not keep a child that
  // has already been torn down.
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), nullptr);
  g_object_run_dispose(G_OBJECT(view));
}

void CodeView::attach_completion() { m_completion = std::make_unique<intellisense::IntelliSenseCompletion>(editor); }

// Sets up the editor from the user's settings and, if there is a server, from its provider. The
// order decides which value wins: decorate comes first, then the provider's language, then the
// configuration for the script folder. With follow, later changes of the editor settings run
// decorate again; without it the settings are applied this once.
void CodeView::initialize(const std::shared_ptr<setting::UserSetting>& setting,
                          const std::shared_ptr<model::setting::Server>& server, bool follow) {
  g_return_if_fail(setting != nullptr);
  m_setting = setting;
  // A second call must not leave the earlier connection in place, or a change in the old settings
  // would still decorate this editor.
  m_setting_changed.disconnect();
  if (follow && setting->get_editor())
    m_setting_changed = setting->get_editor()->signal_changed().connect(sigc::mem_fun(*this, &CodeView::decorate));
  decorate();
  // Dialogs and panes without a connection stop here: a decorated editor, nothing more.
  if (!server) return;
  if (m_completion) m_completion->initialize(server->get_uuid(), server->get_provider());
  // The provider's name in lower case serves as language id. If no language has that id, the
  // present choice stays, unlike in set_language, which applies the empty result.
  const std::string id = Glib::ustring(server->get_provider()).lowercase();
  if (GtkSourceLanguage* language =
          gtk_source_language_manager_get_language(gtk_source_language_manager_get_default(), id.c_str()))
    apply_language(language);
  // A new editor takes the editor settings of the folder its scripts are saved in.
  std::string scripts = helpers::UserFolders::connection_files(server->get_provider(), server->get_title(), "Script");
  // The path serves as a name to look up configuration by. It is also kept for set_language, which
  // derives a sibling name from it when the language changes.
  m_default_path = Glib::build_filename(scripts.empty() ? Glib::get_home_dir() : scripts, "default.sql");
  apply_config(m_default_path);
}

// Can run any number of times, as it does on each change signal: it sets every property anew from
// the settings. Without editor settings it leaves the view as it is.
void CodeView::decorate() {
  if (!m_setting || !m_setting->get_editor()) return;
  const auto& editor_setting = *m_setting->get_editor();
  const unsigned color_scheme = m_setting->get_general() ? m_setting->get_general()->get_color_scheme() : 0;

  GtkSourceStyleSchemeManager* schemes = gtk_source_style_scheme_manager_get_default();
  const std::string& scheme_name = editor_setting.get_style_scheme();
  GtkSourceStyleScheme* scheme = nullptr;
  // Application styles 3 and 4 prefer or force the dark variant.
  if (color_scheme > 2) scheme = gtk_source_style_scheme_manager_get_scheme(schemes, (scheme_name + "-dark").c_str());
  // The second lookup covers a scheme without a dark variant: "plain" under style 3 asks for
  // "plain-dark" first and then for "plain". If neither exists the buffer keeps the scheme it has.
  if (!scheme) scheme = gtk_source_style_scheme_manager_get_scheme(schemes, scheme_name.c_str());
  if (scheme) gtk_source_buffer_set_style_scheme(buffer, scheme);

  gtk_source_buffer_set_highlight_syntax(buffer, editor_setting.get_highlight_syntax());
  gtk_source_buffer_set_highlight_matching_brackets(buffer, editor_setting.get_highlight_matching_brackets());
  gtk_source_view_set_show_line_numbers(editor, editor_setting.get_display_line_numbers());
  gtk_source_view_set_highlight_current_line(editor, editor_setting.get_highlight_current_line());
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(editor),
                              editor_setting.get_text_wrap() ? GTK_WRAP_WORD_CHAR : GTK_WRAP_NONE);
  gtk_source_view_set_auto_indent(editor, editor_setting.get_auto_indent());
  gtk_source_view_set_indent_on_tab(editor, true);
  // Widths below 1 are replaced by 4, here and for the tab width. The source view would read -1 as
  // "same as the tab width" and does not take 0.
  gtk_source_view_set_indent_width(editor,
                                   editor_setting.get_indent_width() < 1 ? 4 : editor_setting.get_indent_width());
  gtk_source_view_set_insert_spaces_instead_of_tabs(editor, editor_setting.get_insert_tab_as_spaces());
  gtk_source_view_set_tab_width(
      editor, editor_setting.get_tab_width() < 1 ? 4u : static_cast<guint>(editor_setting.get_tab_width()));
  set_overview_visible(editor_setting.get_overview_map());

  std::string family = "monospace";
  std::string size = "12";
  const std::string& font = editor_setting.get_font_with_size();
  // The last space parts the family from the size, since family names contain spaces themselves:
  // "Some Mono 11" gives "Some Mono" and "11". A value without a space, or with its only one in
  // front, leaves both defaults, monospace at 12 points.
  const auto space = font.rfind(' ');
  if (space != std::string::npos && space > 0) {
    family = font.substr(0, space);
    size = font.substr(space + 1);
  }
  char* rule = g_strdup_printf("textview { font-family: %s; font-size: %spt; }", family.c_str(), size.c_str());
  auto* context = gtk_widget_get_style_context(GTK_WIDGET(editor));
  // Taken off before loading and added again afterwards, so that repeated calls leave the provider
  // on the context once.
  gtk_style_context_remove_provider(context, GTK_STYLE_PROVIDER(m_style_provider->gobj()));
  m_style_provider->load_from_data(rule);
  gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(m_style_provider->gobj()), style_priority);
  g_free(rule);

  if (m_completion) {
    // Completion follows the view's editable state as well as the setting, so a read-only editor
    // gets none. The state is read at this moment; a later change of it takes effect with the next
    // decorate.
    if (gtk_text_view_get_editable(GTK_TEXT_VIEW(editor)) && editor_setting.get_autocompletion())
      m_completion->enable();
    else m_completion->disable();
  }
  queue_draw();
}

void CodeView::apply_config(const std::string& filename) {
  CodeConfig config;
  config.load(filename);
  config.apply(*this);
}

// ---- files ------------------------------------------------------------------------------------

namespace {

// Travels through the asynchronous load as its user data and is freed by the completion callback.
// The view is a bare pointer and may be used only after closing, which has its own reference, has
// been found not cancelled.
struct LoadState {
  Glib::RefPtr<Gio::Cancellable> closing;
  CodeView* view;
  AsyncCallback<void> callback;
  GtkSourceFileLoader* loader;
  std::string previous_text;
};

}  // namespace

// A file comes in as many small inserts at the end of the buffer. A view that sees them has not yet
// measured the new lines, takes them all for visible and asks the highlighter for each one; every
// such request walks the syntax tree from its start, so a large file loads in quadratic time. With
// no view, no language and no search context the inserts are plain buffer work; the highlighter then
// reads the whole text once, and the view asks only for what it shows.
void CodeView::begin_streaming() {
  if (m_streaming) return;
  ensure_language();
  m_streaming = true;
  if (!m_stand_in) {
    m_stand_in = gtk_source_buffer_new(nullptr);
    // Nothing typed meanwhile may be lost in the stand-in: it takes no text.
    const auto refuse = [](GtkTextBuffer* stand_in) { g_signal_stop_emission_by_name(stand_in, "insert-text"); };
    helpers::SignalGuard::connect(m_stand_in, "insert-text", refuse, nullptr);
  }
  // The buffer's language is borrowed and is taken off the buffer a few lines down, so the editor
  // holds a reference of its own until end_streaming puts it back.
  m_streaming_language = gtk_source_buffer_get_language(buffer);
  if (m_streaming_language) g_object_ref(m_streaming_language);
  // The empty stand-in holds the language first, so that its parsed definition is kept for the text.
  gtk_source_buffer_set_language(m_stand_in, m_streaming_language);
  gtk_source_buffer_set_language(buffer, nullptr);
  m_search->release_context();
  gtk_text_view_set_buffer(GTK_TEXT_VIEW(editor), GTK_TEXT_BUFFER(m_stand_in));
}

void CodeView::end_streaming() {
  // Puts back what begin_streaming took away, and does nothing if no load is under way.
  if (!m_streaming) return;
  m_streaming = false;
  gtk_source_buffer_set_language(buffer, m_streaming_language);
  if (m_streaming_language) g_object_unref(m_streaming_language);
  m_streaming_language = nullptr;
  gtk_text_view_set_buffer(GTK_TEXT_VIEW(editor), GTK_TEXT_BUFFER(buffer));
  gtk_source_buffer_set_language(m_stand_in, nullptr);
  // A search still open shows its matches in the new text.
  if (!m_search->get_search_text().empty()) m_search->get_context();
}

// A language chosen while a file comes in takes effect when it is in.
void CodeView::apply_language(GtkSourceLanguage* language) {
  // Set for a null language too: text deliberately left without highlighting must not get the
  // default when the editor is shown.
  m_language_chosen = true;
  if (!m_streaming) {
    gtk_source_buffer_set_language(buffer, language);
    return;
  }
  // The new language is referenced before the old one is released, because both may be the same
  // object.
  if (language) g_object_ref(language);
  if (m_streaming_language) g_object_unref(m_streaming_language);
  m_streaming_language = language;
  gtk_source_buffer_set_language(m_stand_in, language);
}

// Reads the file of m_file into the buffer, so the caller must have set its location. The handler
// is blocked and the view detached until the load ends, and the completion callback undoes both.
// Without an encoding the editor's present one is used.
void CodeView::reload_async(AsyncCallback<void> callback, const GtkSourceEncoding* encoding) {
  g_signal_handler_block(buffer, m_buffer_changed_id);
  begin_streaming();
  // The old text is copied before the loader replaces it. begin_streaming has only exchanged the
  // view's buffer, so get_text still reads the real one.
  auto* state =
      new LoadState{m_cancellable, this, std::move(callback), gtk_source_file_loader_new(buffer, m_file), get_text()};
  // A list of one leaves the loader nothing to guess: the text is read in this encoding or the
  // load reports an error. The loader copies the list, which is why a node on the stack is enough.
  GSList candidates{const_cast<GtkSourceEncoding*>(encoding ? encoding : m_encoding), nullptr};
  gtk_source_file_loader_set_candidate_encodings(state->loader, &candidates);
  gtk_source_file_loader_load_async(
      state->loader, G_PRIORITY_DEFAULT, m_cancellable->gobj(), nullptr, nullptr, nullptr,
      helpers::SignalGuard::callback([](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<LoadState> state(static_cast<LoadState*>(data));
        GError* error = nullptr;
        gtk_source_file_loader_load_finish(GTK_SOURCE_FILE_LOADER(source), result, &error);
        // Asked before the reference made in reload_async is released in the next step, as the
        // result is needed further down.
        const GtkSourceNewlineType loaded_ending = gtk_source_file_loader_get_newline_type(state->loader);
        g_object_unref(state->loader);
        // After a cancel the view pointer may dangle, so nothing below may run. The state frees
        // itself on return, and the error is still owned here.
        if (state->closing->is_cancelled()) {
          if (error) g_error_free(error);
          return;
        }
        CodeView& self = *state->view;
        if (error) {
          // A text that could not be decoded was put in with escapes: give the editor its own back.
          gtk_text_buffer_begin_irreversible_action(GTK_TEXT_BUFFER(self.buffer));
          gtk_text_buffer_set_text(GTK_TEXT_BUFFER(self.buffer), state->previous_text.c_str(),
                                   static_cast<int>(state->previous_text.size()));
          gtk_text_buffer_end_irreversible_action(GTK_TEXT_BUFFER(self.buffer));
          // Putting the old text back raised the buffer's modified flag. It is set from m_dirty
          // again, which the blocked handler could not change during the load.
          gtk_text_buffer_set_modified(GTK_TEXT_BUFFER(self.buffer), self.m_dirty);
        } else {
          self.m_dirty = false;
          // For "SELECT 1;\r\n" with an implicit final line break the buffer holds one line
          // without a terminator, so get_line_ending says LF. The check that follows then takes
          // CR-LF from the loader instead.
          self.m_line_ending = CodeUtils::get_line_ending(self.buffer);
          // A one-line file whose final line break the buffer keeps implicitly still had one.
          if (gtk_text_buffer_get_line_count(GTK_TEXT_BUFFER(self.buffer)) == 1 &&
              gtk_source_buffer_get_implicit_trailing_newline(self.buffer))
            self.m_line_ending = loaded_ending;
        }
        // The view gets its text back and the handler is unblocked before listeners and the
        // callback run. They find the finished text, and edits they make count as changes.
        self.end_streaming();
        g_signal_handler_unblock(self.buffer, self.m_buffer_changed_id);
        if (!error) self.m_signal_property_changed.emit("line-ending");
        // Glib::Error takes over the GError, so this path does not free it as the cancelled one
        // does.
        std::shared_ptr<AsyncResult<void>> outcome =
            error ? std::make_shared<AsyncResult<void>>(std::make_exception_ptr(Glib::Error(error)))
                  : std::make_shared<AsyncResult<void>>();
        if (state->callback) vossa::foundation::detail::call_guarded([&] { state->callback(outcome); }, "after a load");
      }),
      state);
}

void CodeView::load_async(const std::string& filename, AsyncCallback<void> callback,
                          const GtkSourceEncoding* encoding) {
  g_return_if_fail(!filename.empty());
  try {
    // A pipe would hold the loader for ever, a device fill the editor until memory runs out.
    model::core::RegularFile::check(filename);
  } catch (const Glib::Error&) {
    auto refused = std::make_shared<AsyncResult<void>>(std::current_exception());
    // A refusal reaches the caller through the callback, like a failed load, and not as an
    // exception. The captured cancellable drops it if the editor has gone by then.
    vossa::foundation::invoke_on_main_loop([closing = m_cancellable, callback = std::move(callback), refused] {
      if (!closing->is_cancelled() && callback) callback(refused);
    });
    return;
  }
  if (!m_file) m_file = gtk_source_file_new();
  GFile* location = g_file_new_for_path(filename.c_str());
  gtk_source_file_set_location(m_file, location);
  g_object_unref(location);
  // The final line break is decided before the text comes in, so that saving neither drops nor
  // doubles it.
  CodeConfig config;
  config.load(filename);
  gtk_source_buffer_set_implicit_trailing_newline(buffer, config.get_insert_final_newline());
  // The configuration is captured by value, since the local one is gone when the load ends. It is
  // applied only after a successful load, and before the caller's callback, which therefore sees
  // the final settings.
  reload_async(
      [this, closing = m_cancellable, filename, config,
       callback = std::move(callback)](const std::shared_ptr<AsyncResult<void>>& result) {
        if (closing->is_cancelled()) return;
        if (!result->failed()) config.apply(*this);
        if (callback) callback(result);
      },
      encoding);
}

void CodeView::load_finish(const std::shared_ptr<AsyncResult<void>>& result) {
  if (result) result->get();
}

void CodeView::save_async(const std::string& filename, AsyncCallback<void> callback) {
  g_return_if_fail(!filename.empty());
  if (!m_file) m_file = gtk_source_file_new();
  GFile* location = g_file_new_for_path(filename.c_str());
  // The location stays on the file object, so a later change of encoding reloads from the path
  // last saved to or loaded from.
  gtk_source_file_set_location(m_file, location);
  g_object_unref(location);
  // The flag of the file object is refreshed here: the file may have become read-only since.
  gtk_source_file_check_file_on_disk(m_file);
  if (gtk_source_file_is_readonly(m_file)) {
    auto error = std::make_exception_ptr(Glib::Error(G_FILE_ERROR, G_FILE_ERROR_ROFS, _("file is read-only.")));
    auto result = std::make_shared<AsyncResult<void>>(error);
    vossa::foundation::invoke_on_main_loop([closing = m_cancellable, callback = std::move(callback), result] {
      if (!closing->is_cancelled() && callback) callback(result);
    });
    return;
  }
  GtkSourceFileSaver* saver = gtk_source_file_saver_new(buffer, m_file);
  // A new saver starts with the encoding and line ending recorded in the file object. The editor's
  // values replace them, which is how a choice made through set_encoding or set_line_ending
  // reaches the disk.
  gtk_source_file_saver_set_encoding(saver, m_encoding);
  gtk_source_file_saver_set_newline_type(saver, m_line_ending);
  // Changes made by others are the page's question to ask, not a reason to refuse the save.
  gtk_source_file_saver_set_flags(saver, GTK_SOURCE_FILE_SAVER_FLAGS_IGNORE_MODIFICATION_TIME);
  // A save in flight is left to finish when the editor goes; only its answer is dropped.
  struct SaveState {
    Glib::RefPtr<Gio::Cancellable> closing;
    AsyncCallback<void> callback;
  };
  // Holds no pointer to the editor, because the save may finish after the editor is destroyed. The
  // cancellable is there to be asked, and is not passed to the saver, as it would abort the write.
  auto* state = new SaveState{m_cancellable, std::move(callback)};
  gtk_source_file_saver_save_async(
      saver, G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr, nullptr,
      helpers::SignalGuard::callback([](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<SaveState> state(static_cast<SaveState*>(data));
        GError* error = nullptr;
        gtk_source_file_saver_save_finish(GTK_SOURCE_FILE_SAVER(source), result, &error);
        // Releases the reference from the saver's creation; the running operation has kept its own
        // until now.
        g_object_unref(source);
        if (state->closing->is_cancelled()) {
          if (error) g_error_free(error);
          return;
        }
        auto outcome = error ? std::make_shared<AsyncResult<void>>(std::make_exception_ptr(Glib::Error(error)))
                             : std::make_shared<AsyncResult<void>>();
        if (state->callback) vossa::foundation::detail::call_guarded([&] { state->callback(outcome); }, "after a save");
      }),
      state);
}

void CodeView::save_finish(const std::shared_ptr<AsyncResult<void>>& result) {
  if (result) result->get();
}

// Changes the encoding and, where the text has no unsaved edits, reads the file again with it.
// Charset names are compared without regard to case, and an unchanged encoding ends in nothing but
// the property signal.
void CodeView::set_encoding(const GtkSourceEncoding* encoding) {
  g_return_if_fail(encoding != nullptr);
  // The library's own table entry: a caller's copy may go away.
  const GtkSourceEncoding* known = gtk_source_encoding_get_from_charset(gtk_source_encoding_get_charset(encoding));
  if (!known) known = encoding;
  if (g_ascii_strcasecmp(gtk_source_encoding_get_charset(known), gtk_source_encoding_get_charset(m_encoding)) != 0) {
    m_encoding = known;
    // Unsaved text is not reloaded, since that would throw the edits away; the new encoding then
    // applies to the next save. An unedited text without a file has nothing to read again and
    // becomes dirty instead.
    if (!m_dirty) {
      if (m_file && gtk_source_file_get_location(m_file)) {
        reload_async({});
      } else {
        m_dirty = true;
        m_signal_changed.emit();
      }
    }
  }
  m_signal_property_changed.emit("encoding");
}

void CodeView::set_line_ending(GtkSourceNewlineType line_ending) {
  // The buffer's text is not rewritten. The choice is stored, and save_async hands it to the
  // saver, which writes the line ends accordingly; the editor becomes dirty because the file on
  // disk still differs.
  if (line_ending != m_line_ending) {
    m_line_ending = line_ending;
    m_dirty = true;
    m_signal_changed.emit();
  }
  m_signal_property_changed.emit("line-ending");
}

// Runs for every insertion and deletion in the buffer, except during a load, when reload_async has
// it blocked.
void CodeView::buffer_changed_handler() {
  m_dirty = true;
  m_signal_changed.emit();
}

// ---- language, line numbers -------------------------------------------------------------------

namespace {

GtkSourceLanguage* default_language() {
  return gtk_source_language_manager_get_language(gtk_source_language_manager_get_default(), "stdsql");
}

}  // namespace

// Safe to repeat: apply_language records the choice, so the default is applied at most once and
// does not replace an earlier one.
void CodeView::ensure_language() {
  if (!m_language_chosen) apply_language(default_language());
}

// Answers without changing anything. Before a choice it names the default that would be applied,
// and during a load it reads the stored language, since the buffer has none then.
GtkSourceLanguage* CodeView::current_language() const {
  if (!m_language_chosen) return default_language();
  return m_streaming ? m_streaming_language : gtk_source_buffer_get_language(buffer);
}

std::string CodeView::get_language() const {
  GtkSourceLanguage* language = current_language();
  return language ? gtk_source_language_get_name(language) : "";
}

std::string CodeView::get_language_id() const {
  GtkSourceLanguage* language = current_language();
  return language ? gtk_source_language_get_id(language) : "";
}

// The name is used as an id in lower case. An unknown one gives null, which apply_language takes
// as no highlighting.
void CodeView::set_language(const std::string& name) {
  const std::string id = Glib::ustring(name).lowercase();
  GtkSourceLanguage* language =
      gtk_source_language_manager_get_language(gtk_source_language_manager_get_default(), id.c_str());
  apply_language(language);
  // The new language may have configuration of its own. A name is built from its first glob in the
  // folder of m_default_path, so "*.sql" gives "default.*.sql". This needs the path set by
  // initialize with a server; other editors skip it.
  if (language && !m_default_path.empty()) {
    gchar** globs = gtk_source_language_get_globs(language);
    if (globs && globs[0]) {
      std::string path =
          Glib::build_filename(Glib::path_get_dirname(m_default_path), std::string("default.") + globs[0]);
      replace_all_text(path, "..", ".");
      apply_config(path);
    }
    g_strfreev(globs);
  }
  m_signal_property_changed.emit("language");
}

bool CodeView::get_show_line_numbers() const { return gtk_source_view_get_show_line_numbers(editor); }

void CodeView::set_show_line_numbers(bool show) { gtk_source_view_set_show_line_numbers(editor, show); }

bool CodeView::get_overview_visible() const { return m_overview && gtk_widget_get_visible(GTK_WIDGET(m_overview)); }

// The map loads a font of its own when the first one is made: only an editor that shows it pays.
void CodeView::set_overview_visible(bool visible) {
  // An editor asked to hide a map it does not have creates nothing. Once made, the map stays in
  // the box and is only shown or hidden.
  if (!m_overview) {
    if (!visible) return;
    m_overview = GTK_SOURCE_MAP(gtk_source_map_new());
    gtk_source_map_set_view(m_overview, editor);
    gtk_widget_set_hexpand(GTK_WIDGET(m_overview), false);
    gtk_widget_add_css_class(GTK_WIDGET(m_overview), "source-map");
    gtk_box_append(m_box_view.gobj(), GTK_WIDGET(m_overview));
  }
  gtk_widget_set_visible(GTK_WIDGET(m_overview), visible);
}

// ---- text -------------------------------------------------------------------------------------

std::string CodeView::get_text() const {
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(GTK_TEXT_BUFFER(buffer), &start, &end);
  // The last argument includes text hidden by tags, so the result is the complete content.
  gchar* text = gtk_text_buffer_get_text(GTK_TEXT_BUFFER(buffer), &start, &end, TRUE);
  std::string result(text);
  g_free(text);
  return result;
}

void CodeView::set_text(const std::string& text) {
  auto* text_buffer = GTK_TEXT_BUFFER(buffer);
  const std::string valid = valid_utf8(text);
  // The user action joins the deletion and the insertion into one undo step; without it a single
  // undo would stop at an empty editor.
  gtk_text_buffer_begin_user_action(text_buffer);
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(text_buffer, &start, &end);
  gtk_text_buffer_delete(text_buffer, &start, &end);
  if (!valid.empty()) {
    gtk_text_buffer_get_start_iter(text_buffer, &start);
    gtk_text_buffer_insert(text_buffer, &start, valid.c_str(), static_cast<int>(valid.size()));
  }
  gtk_text_buffer_end_user_action(text_buffer);
  // Detected only after the new text is in. Listeners to the change signal have already run by
  // then and still see the previous line ending; the "text" signal comes after it.
  m_line_ending = CodeUtils::get_line_ending(buffer);
  m_signal_property_changed.emit("text");
}

void CodeView::append(const std::string& text) {
  auto* text_buffer = GTK_TEXT_BUFFER(buffer);
  const std::string valid = valid_utf8(text);
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(text_buffer, &end);
  gtk_text_buffer_insert(text_buffer, &end, valid.c_str(), static_cast<int>(valid.size()));
  gtk_text_buffer_get_end_iter(text_buffer, &end);
  // Through a mark: the view scrolls once the new lines are laid out, and so reaches the real end
  // rather than the one estimated before.
  GtkTextMark* mark = gtk_text_buffer_get_mark(text_buffer, "appended-end");
  // One named mark is reused from call to call, so repeated appends do not pile up marks in the
  // buffer.
  if (mark) gtk_text_buffer_move_mark(text_buffer, mark, &end);
  else mark = gtk_text_buffer_create_mark(text_buffer, "appended-end", &end, FALSE);
  gtk_text_view_scroll_to_mark(GTK_TEXT_VIEW(editor), mark, 0.0, TRUE, 0.0, 1.0);
}

void CodeView::insert(const std::string& text) {
  auto* text_buffer = GTK_TEXT_BUFFER(buffer);
  const std::string valid = valid_utf8(text);
  const GtkTextIter cursor = cursor_iter(buffer);
  // Kept as an offset, because the insertion makes existing iterators invalid. Text goes in at the
  // cursor without removing a selection.
  const int from = gtk_text_iter_get_offset(&cursor);
  gtk_text_buffer_insert_at_cursor(text_buffer, valid.c_str(), static_cast<int>(valid.size()));
  GtkTextIter start, end;
  gtk_text_buffer_get_iter_at_offset(text_buffer, &start, from);
  // Offsets count characters and not bytes: "é1" has three bytes but moves the end by 2. The count
  // uses the repaired text, as that is what was inserted.
  gtk_text_buffer_get_iter_at_offset(text_buffer, &end, from + static_cast<int>(g_utf8_strlen(valid.c_str(), -1)));
  // The first position takes the cursor and the second the other end of the selection, so the
  // cursor stands in front of the inserted text.
  gtk_text_buffer_select_range(text_buffer, &start, &end);
}

void CodeView::update_selection(const std::string& text) {
  auto* text_buffer = GTK_TEXT_BUFFER(buffer);
  const std::string valid = valid_utf8(text);
  gtk_text_buffer_begin_user_action(text_buffer);
  // Without a selection this removes nothing and the text simply goes in at the cursor. The user
  // action around both steps lets one undo bring the old selection back.
  gtk_text_buffer_delete_selection(text_buffer, TRUE, gtk_text_view_get_editable(GTK_TEXT_VIEW(editor)));
  gtk_text_buffer_insert_at_cursor(text_buffer, valid.c_str(), static_cast<int>(valid.size()));
  gtk_text_buffer_end_user_action(text_buffer);
}

std::string CodeView::get_selection() const {
  GtkTextIter start, end;
  if (!gtk_text_buffer_get_selection_bounds(GTK_TEXT_BUFFER(buffer), &start, &end)) return "";
  gchar* text = gtk_text_buffer_get_text(GTK_TEXT_BUFFER(buffer), &start, &end, TRUE);
  std::string result(text);
  g_free(text);
  return result;
}

void CodeView::select_all() {
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(GTK_TEXT_BUFFER(buffer), &start, &end);
  gtk_text_buffer_select_range(GTK_TEXT_BUFFER(buffer), &start, &end);
}

// ---- positions --------------------------------------------------------------------------------

void CodeView::get_cursor_position(int* line, int* column) const {
  GtkTextIter iter = cursor_iter(buffer);
  if (line) *line = gtk_text_iter_get_line(&iter) + 1;
  // A visual column, in which a tab counts up to the next tab stop: behind one leading tab at tab
  // width 4 the result is 5.
  if (column) *column = static_cast<int>(gtk_source_view_get_visual_column(editor, &iter)) + 1;
}

std::string CodeView::get_position() const {
  int line = 0, column = 0;
  get_cursor_position(&line, &column);
  return Glib::ustring::compose("%1:%2", line, column);
}

// Takes line and column from 0, the column counted in characters; the public methods convert from
// counting at 1. The blank skipping serves callers that know the line but no exact column.
void CodeView::move_cursor(int line, int column, bool skip_blanks, bool aligned) {
  auto* text_buffer = GTK_TEXT_BUFFER(buffer);
  GtkTextIter iter;
  // Negative numbers are raised to 0 here. GTK itself stops a line beyond the text at the text's
  // end, and a column beyond the line at the line's end.
  gtk_text_buffer_get_iter_at_line_offset(text_buffer, &iter, std::max(line, 0), std::max(column, 0));
  if (skip_blanks) {
    // Stops at the line's end, so a blank line does not send the cursor into the next one. In "
    // FROM t" column 0 moves to 2.
    while (!gtk_text_iter_ends_line(&iter) && g_unichar_isspace(gtk_text_iter_get_char(&iter)))
      gtk_text_iter_forward_char(&iter);
  }
  gtk_text_buffer_place_cursor(text_buffer, &iter);
  // Scrolling to the cursor's mark waits until the lines are laid out, so it also reaches freshly
  // loaded text. Aligned puts the cursor at half the view's height; otherwise the view moves only
  // as far as it must.
  gtk_text_view_scroll_to_mark(GTK_TEXT_VIEW(editor), gtk_text_buffer_get_insert(text_buffer), aligned ? 0.25 : 0.0,
                               aligned, 1.0, 0.5);
}

void CodeView::set_position(const std::string& position) {
  if (position.empty()) return;
  int line = 1, column = 1;
  // "12:5" reads two numbers and goes to exactly that place. "12" reads one, keeps column 1 and
  // skips the indentation. Text without a leading number reads none and goes to the start.
  const int read = std::sscanf(position.c_str(), "%d:%d", &line, &column);
  move_cursor(line - 1, column - 1, read == 1, true);
  m_signal_property_changed.emit("position");
}

void CodeView::set_cursor_position(int line, int column) {
  // Blanks are skipped even though a column is given: if it falls on white space, the cursor goes
  // on to the next visible character or the line's end.
  move_cursor(line - 1, column - 1, true, true);
  m_signal_property_changed.emit("position");
}

// ---- search and go-to bars --------------------------------------------------------------------

// Most editors never open a bar; building them with every editor made each one slower to show.
CodeView::Bars& CodeView::bars() {
  // Builds both bars on the first call and returns the same object afterwards. The signal handlers
  // below refer to it, so m_bars must not be replaced while the widgets can still emit.
  if (m_bars) return *m_bars;
  const auto builder = helpers::create_builder("/app/gtk/code_view_bars.ui");
  using helpers::get_widget;
  m_bars = std::make_unique<Bars>(
      Bars{get_widget<Gtk::Revealer>(builder, "revealer_search"), get_widget<Gtk::Revealer>(builder, "revealer_goto"),
           get_widget<Gtk::Box>(builder, "box_options"), get_widget<Gtk::Entry>(builder, "entry_search"),
           get_widget<Gtk::Entry>(builder, "entry_replace"), get_widget<Gtk::Entry>(builder, "entry_goto_line"),
           get_widget<Gtk::ToggleButton>(builder, "button_mode"), get_widget<Gtk::Button>(builder, "button_replace"),
           get_widget<Gtk::Button>(builder, "button_replace_all")});
  Bars& bars = *m_bars;
  m_box_main.prepend(bars.revealer_search);
  m_overlay.add_overlay(bars.revealer_goto);

  GtkSourceSearchSettings* settings = m_search->get_settings();
  // Bidirectional, so the settings and the check buttons follow each other. Creating the binding
  // copies from the settings to the buttons, whose states in the .ui file therefore do not count.
  const auto flags = static_cast<GBindingFlags>(G_BINDING_BIDIRECTIONAL | G_BINDING_SYNC_CREATE);
  for (const auto& [property, id] : {std::pair{"wrap-around", "button_around"},
                                     {"regex-enabled", "button_regex"},
                                     {"case-sensitive", "button_case"},
                                     {"at-word-boundaries", "button_word"}})
    g_object_bind_property(settings, property, get_widget<Gtk::CheckButton>(builder, id).gobj(), "active", flags);

  m_search->bind({bars.entry_search, bars.entry_replace, get_widget<Gtk::Button>(builder, "button_previous"),
                  get_widget<Gtk::Button>(builder, "button_next"), bars.button_replace, bars.button_replace_all});
  bars.entry_search.signal_icon_press().connect(
      [&bars](Gtk::Entry::IconPosition) { bars.box_options.set_visible(!bars.box_options.get_visible()); });
  bars.entry_goto_line.signal_activate().connect(sigc::mem_fun(*this, &CodeView::button_goto_line_clicked_handler));
  get_widget<Gtk::Button>(builder, "button_goto_line")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &CodeView::button_goto_line_clicked_handler));
  get_widget<Gtk::Button>(builder, "button_close").signal_clicked().connect([this, &bars] {
    m_search->set_highlight(false);
    bars.revealer_search.set_reveal_child(false);
  });
  // The icon shows the mode that a click leads to: a magnifier while replacing, the replace symbol
  // while searching.
  bars.button_mode.signal_toggled().connect([&bars] {
    bars.button_mode.set_icon_name(bars.button_mode.get_active() ? "edit-find-symbolic" : "edit-find-replace-symbolic");
  });
  // Follows the property, so a switch made in code, as show_search_replace does, shows the replace
  // widgets just like a click.
  bars.button_mode.property_active().signal_changed().connect([&bars] {
    const bool replace_mode = bars.button_mode.get_active();
    bars.entry_replace.set_visible(replace_mode);
    bars.button_replace.set_visible(replace_mode);
    bars.button_replace_all.set_visible(replace_mode);
  });
  m_search->update_arrows();
  return bars;
}

void CodeView::show_search_replace(const std::string& text, bool replace_mode) {
  Bars& bars = this->bars();
  bars.entry_search.set_text(text);
  // Only ever switches replacing on. Opening the bar for a plain search leaves a replace row that
  // is already showing in place.
  if (replace_mode) bars.button_mode.set_active(true);
  if (!bars.revealer_search.get_reveal_child()) bars.revealer_search.set_reveal_child(true);
  bars.entry_search.set_text(text);
}

const helpers::KeyGroup& CodeView::keys() {
  // Built at the first call, so the labels stay in the language in force then. The action names
  // must match those given to KeyActions::attach in the constructor.
  static const helpers::KeyGroup group{
      "editor",
      _("Code editor keys"),
      _("Keys of the code editor"),
      {{"find", {"<Control>f"}}, {"replace", {"<Control>h"}}, {"goto", {"<Control>g"}}}};
  return group;
}

void CodeView::show_goto_line() {
  Bars& bars = this->bars();
  auto* text_buffer = GTK_TEXT_BUFFER(buffer);
  GtkTextIter iter = cursor_iter(buffer);
  // The suggested column is the number of characters in the cursor's line, its terminator
  // included: "SELECT 1;\n" as first line gives "1:10", which button_goto_line_clicked_handler
  // turns into offset 9, the end of that line.
  bars.entry_goto_line.set_text(
      Glib::ustring::compose("%1:%2", gtk_text_iter_get_line(&iter) + 1, gtk_text_iter_get_chars_in_line(&iter)));
  const int lines = gtk_text_buffer_get_line_count(text_buffer);
  int widest = 0;
  GtkTextIter each;
  gtk_text_buffer_get_start_iter(text_buffer, &each);
  // Runs at least once, since an empty text still has one line. An empty last line ends the loop
  // unvisited, which does not matter for a maximum. The walk covers the whole text each time the
  // bar opens.
  do {
    widest = std::max(widest, gtk_text_iter_get_chars_in_line(&each));
  } while (gtk_text_iter_forward_line(&each));
  char* hint = g_strdup_printf(_("Max: %u:%u"), static_cast<unsigned>(lines), static_cast<unsigned>(widest));
  bars.entry_goto_line.set_placeholder_text(hint);
  g_free(hint);
  bars.revealer_goto.set_reveal_child(true);
}

// Uses m_bars without a check, because it is connected only in bars(), after the object exists.
// The bar closes on any input, also when nothing could be read and the cursor stays.
void CodeView::button_goto_line_clicked_handler() {
  const std::string text = Glib::ustring(m_bars->entry_goto_line.get_text()).raw();
  // Stripping works inside the copy and returns the same pointer, so freeing the result frees the
  // copy.
  gchar* stripped = g_strstrip(g_strdup(text.c_str()));
  if (*stripped) {
    int line = 0, column = 0;
    const int read = std::sscanf(stripped, "%d:%d", &line, &column);
    if (read >= 1) {
      if (line > 0) --line;
      if (column > 0) --column;
      move_cursor(line, read == 2 ? column : 0, read == 1, true);
    }
  }
  g_free(stripped);
  m_bars->revealer_goto.set_reveal_child(false);
}

}  // namespace orvandel::interface::editor
