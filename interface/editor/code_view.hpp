#pragma once

#include <memory>
#include <string>

#include <giomm/cancellable.h>
#include <glibmm/extraclassinit.h>
#include <gtkmm/builder.h>
#include <gtkmm/cssprovider.h>
#include <gtksourceview/gtksource.h>
#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include "interface/editor/icode_completion.hpp"
#include "interface/helpers/foreign_widget.hpp"
#include "vossa/foundation/async.hpp"

namespace Gtk {
class Box;
class Overlay;
}  // namespace Gtk

namespace orvandel::model::setting {
class Server;
}

namespace orvandel::interface::setting {
class UserSetting;
}

namespace orvandel::interface::helpers {
struct KeyGroup;
}

namespace orvandel::interface::editor {

class SearchDriver;

// The one text editor of the application: a source view with highlighting, decorated from the
// user's editor settings, with its own search/replace and go-to bars, asynchronous load and save
// in a chosen encoding and end-of-line sequence, and editorconfig settings per file.
//
// Use: create, initialize once (an editor never initialized works as a plain editor), then the
// rest. Everything runs on the main loop; callers start at most one load or save at a time.
class CodeView : public Glib::ExtraClassInit, public helpers::AdwBinBase {
public:
  // The editor's keys: find (Control+F), replace (Control+H) and go to line (Control+G).
  static const helpers::KeyGroup& keys();

  CodeView();
  ~CodeView() override;

  // Binds the editor to the user settings (following their later changes when `follow` is set)
  // and, with a server, to its completion, its language and the editorconfig of its script folder.
  void initialize(const std::shared_ptr<setting::UserSetting>& setting,
                  const std::shared_ptr<orvandel::model::setting::Server>& server, bool follow);

  // Loads the file with the editor's encoding (or `encoding`, for this load only) as the only
  // candidate; the editor is clean after.
  void load_async(const std::string& filename, vossa::foundation::AsyncCallback<void> callback,
                  const GtkSourceEncoding* encoding = nullptr);
  void load_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result);
  // Writes the whole text with the editor's encoding and line ending; the dirty flag stays.
  void save_async(const std::string& filename, vossa::foundation::AsyncCallback<void> callback);
  void save_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result);

  std::string get_text() const;
  // Replaces the whole text and takes its line ending.
  void set_text(const std::string& text);
  // Adds at the end and scrolls there; the selection stays.
  void append(const std::string& text);
  // Inserts at the cursor and selects exactly what was inserted, the cursor at its start.
  void insert(const std::string& text);
  // Replaces the selection, or inserts at the cursor; nothing is selected after.
  void update_selection(const std::string& text);
  // "" without a selection.
  std::string get_selection() const;
  void select_all();

  // Line and visual column (tabs count as the tab width), both from 1.
  void get_cursor_position(int* line, int* column) const;
  // Moves to the line and column (from 1), then forward over blanks.
  void set_cursor_position(int line, int column);
  // "line:column" of the cursor.
  std::string get_position() const;
  // "line" (to its first non-blank character) or "line:column"; an empty text does nothing.
  void set_position(const std::string& position);

  // The display name of the highlight language, "" for plain text. A new editor is in standard SQL
  // until it is given another language.
  std::string get_language() const;
  // The id of the same language ("stdsql", "mysql"), "" for plain text.
  std::string get_language_id() const;
  // By language id, in any letter case; an unknown id leaves plain text.
  void set_language(const std::string& name);
  GtkSourceNewlineType get_line_ending() const { return m_line_ending; }
  void set_line_ending(GtkSourceNewlineType line_ending);
  const GtkSourceEncoding* get_encoding() const { return m_encoding; }
  void set_encoding(const GtkSourceEncoding* encoding);
  bool get_dirty() const { return m_dirty; }
  bool get_show_line_numbers() const;
  void set_show_line_numbers(bool show);
  // The overview map beside the text.
  bool get_overview_visible() const;
  void set_overview_visible(bool visible);
  // The file of the last load or save, or null before the first.
  GtkSourceFile* get_file() const { return m_file; }

  // The completion attached to the editor (never null once constructed).
  ICodeCompletion* get_completion() const { return m_completion.get(); }

  // Opens the search bar with `text`, in replace mode when asked.
  void show_search_replace(const std::string& text, bool replace_mode);
  // Opens the go-to bar on the cursor's "line:column", its hint the last line and widest column.
  void show_goto_line();

  // Every change of the text, a new line ending, and a new encoding on a clean editor without file.
  sigc::signal<void()>& signal_changed() { return m_signal_changed; }
  // Names the property that changed: "language", "line-ending", "encoding", "position", "text".
  sigc::signal<void(const std::string&)>& signal_property_changed() { return m_signal_property_changed; }

  // Template children that others reach directly.
  GtkSourceView* const editor;
  GtkSourceBuffer* const buffer;

private:
  struct Bars;

  explicit CodeView(const Glib::RefPtr<Gtk::Builder>& builder);
  static void class_init(void* g_class, void* class_data);
  static void dispose(GObject* object);

  void attach_completion();
  void release_view();
  void decorate();
  void apply_config(const std::string& filename);
  void reload_async(vossa::foundation::AsyncCallback<void> callback, const GtkSourceEncoding* encoding = nullptr);
  // While a file streams in, the view shows an empty stand-in and the buffer has no language (see
  // code_view.cpp); both come back when the load ends.
  void begin_streaming();
  void end_streaming();
  void apply_language(GtkSourceLanguage* language);
  // Gives the buffer the default language when none was chosen yet.
  void ensure_language();
  GtkSourceLanguage* current_language() const;
  void buffer_changed_handler();
  void move_cursor(int line, int column, bool skip_blanks, bool aligned);

  // The search and go-to bars, built when first opened.
  Bars& bars();
  void button_goto_line_clicked_handler();

  Gtk::Overlay& m_overlay;
  Gtk::Box& m_box_main;
  Gtk::Box& m_box_view;
  std::unique_ptr<Bars> m_bars;
  GtkSourceMap* m_overview = nullptr;

  bool m_dirty = false;
  std::string m_default_path;
  GtkSourceFile* m_file = nullptr;
  const GtkSourceEncoding* m_encoding = nullptr;
  GtkSourceNewlineType m_line_ending = GTK_SOURCE_NEWLINE_TYPE_LF;
  std::unique_ptr<ICodeCompletion> m_completion;
  // The view was taken out of its scroller and disposed; held until the destructor.
  bool m_view_released = false;
  std::unique_ptr<SearchDriver> m_search;
  std::shared_ptr<setting::UserSetting> m_setting;
  Glib::RefPtr<Gtk::CssProvider> m_style_provider;
  gulong m_buffer_changed_id = 0;
  GtkSourceBuffer* m_stand_in = nullptr;
  GtkSourceLanguage* m_streaming_language = nullptr;
  bool m_streaming = false;
  // False until a language (or plain text) is chosen: the default is parsed only if it is kept.
  bool m_language_chosen = false;
  sigc::connection m_setting_changed;
  // Cancelled on destruction: file work finishing later leaves the editor alone.
  Glib::RefPtr<Gio::Cancellable> m_cancellable = Gio::Cancellable::create();
  sigc::signal<void()> m_signal_changed;
  sigc::signal<void(const std::string&)> m_signal_property_changed;
};

}  // namespace orvandel::interface::editor
