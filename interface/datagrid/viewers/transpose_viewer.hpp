#pragma once

#include <string>

#include <glibmm/refptr.h>

#include "interface/datagrid/cell_viewer_base.hpp"

typedef struct _GtkSourceView GtkSourceView;

namespace Gio {
class SimpleAction;
class SimpleActionGroup;
}  // namespace Gio
namespace Gtk {
class DropDown;
}

namespace orvandel::interface::editor {
class CodeView;
}

namespace orvandel::interface::datagrid {

// Shows the bound table as read-only text: the bound column's values one per line (filter
// "active"), or every column on a line of its own with its values joined by commas ("all"). It
// never changes a value: import, export and DBNull do nothing here.
class TransposeViewer : public CellViewerBase {
public:
  TransposeViewer();
  ~TransposeViewer() override;

  // Puts the format drop-down into the toolbar on every call; builds the editor once.
  void initialize(Gtk::Box& toolbar) override;
  void deactivate(Gtk::Box& toolbar) override;
  void import_async(const std::string& filename, vossa::foundation::AsyncCallback<void> callback) override;
  void export_async(const std::string& filename, vossa::foundation::AsyncCallback<void> callback) override;
  void dbnull() override {}

  std::string get_text() const;
  const std::string& get_filter() const { return m_filter; }
  // Stores the filter and redraws.
  void set_filter(const std::string& filter);
  Gtk::DropDown& get_dropdown() { return *m_dropdown; }

  // The text of a table: "active" lists `column` down the rows, any other filter every column.
  static std::string build_text(const orvandel::model::data::TableModel& model, int column, const std::string& filter);

protected:
  void update_view_content() override;

private:
  void set_text(const std::string& text);

  editor::CodeView* m_code = nullptr;
  GtkSourceView* m_view = nullptr;
  Gtk::DropDown* m_dropdown = nullptr;
  std::string m_filter = "active";
  Glib::RefPtr<Gio::SimpleActionGroup> m_actions;
  Glib::RefPtr<Gio::SimpleAction> m_filter_action;
};

}  // namespace orvandel::interface::datagrid
