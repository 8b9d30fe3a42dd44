#pragma once

#include <string>

#include <glibmm/refptr.h>
#include <sigc++/connection.h>

#include "interface/datagrid/cell_viewer_base.hpp"

typedef struct _GtkSourceView GtkSourceView;
typedef struct _GtkSourceBuffer GtkSourceBuffer;

namespace Gio {
class SimpleAction;
class SimpleActionGroup;
}  // namespace Gio

namespace orvandel::interface::editor {
class CodeView;
}

namespace orvandel::interface::datagrid {

// Shows a value as text in a code editor, highlighted in a language guessed from the text (or
// picked by the user), and writes what the user types into a text value at once. Showing a value
// never counts as an edit, and the editor keeps its cursor while the user types.
class TextViewer : public CellViewerBase {
public:
  TextViewer();
  ~TextViewer() override;

  void initialize(Gtk::Box& toolbar) override;
  // A text value, or a NULL one (which becomes text), takes the file's content.
  void import_async(const std::string& filename, vossa::foundation::AsyncCallback<void> callback) override;

  std::string get_text() const;
  // Shows `text` without recording an edit, and highlights it by its guessed language.
  void set_text(const std::string& text);
  // The language id the detection gives a text: "xml", "html", "css", "json" or "text".
  static std::string detect_language(const std::string& text);
  // The highlight language in use ("text" for none).
  std::string get_language() const;
  // The editor; null before the first initialize.
  editor::CodeView* get_code_view() const { return m_code; }
  GtkSourceView* get_source_view() const { return m_view; }
  GtkSourceBuffer* get_source_buffer() const { return m_buffer; }

protected:
  void update_view_content() override;

private:
  void buffer_changed_handler();
  void language_detection_handler();
  void set_language(const std::string& id);

  editor::CodeView* m_code = nullptr;
  GtkSourceView* m_view = nullptr;
  GtkSourceBuffer* m_buffer = nullptr;
  gulong m_changed_handler = 0;
  // True while the viewer itself writes into the buffer.
  bool m_updating = false;
  Glib::RefPtr<Gio::SimpleActionGroup> m_actions;
  Glib::RefPtr<Gio::SimpleAction> m_highlight;
};

}  // namespace orvandel::interface::datagrid
