#pragma once

#include <string>

#include <gtkmm/columnview.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/singleselection.h>
#include <gtkmm/sortlistmodel.h>
#include <gtkmm/treelistmodel.h>

#include "interface/helpers/foreign_widget.hpp"

namespace orvandel::interface::panes {

// The tree of one folder of the connection (its "Script" or "Model" files). Folders expand into
// their entries; the list follows the file system. Its commands are "repository" actions.
class FilePane : public helpers::AdwBinBase {
public:
  FilePane();
  ~FilePane() override;

  // Shows `location`; a folder that cannot be listed shows an empty tree.
  void initialize(const std::string& location);
  const std::string& get_location() const { return m_location; }
  const Glib::RefPtr<Gtk::SingleSelection>& get_selection() const { return m_selection; }
  // The full path of the selected row; empty without a selection.
  std::string selected_path() const;
  // Whether the selected row is a folder.
  bool selected_is_folder() const;

private:
  Gtk::ColumnView* m_fileview = nullptr;
  Gtk::PopoverMenu* m_popup_menu = nullptr;
  Glib::RefPtr<Gtk::SortListModel> m_sort_model;
  Glib::RefPtr<Gtk::SingleSelection> m_selection;
  Glib::RefPtr<Gtk::TreeListModel> m_tree;
  std::string m_location;
};

}  // namespace orvandel::interface::panes
