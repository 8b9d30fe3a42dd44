#pragma once

#include <giomm/listmodel.h>
#include <glibmm/refptr.h>
#include <gtkmm/filterlistmodel.h>
#include <gtkmm/listview.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/revealer.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/singleselection.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/togglebutton.h>

#include "interface/helpers/foreign_widget.hpp"
#include "interface/intellisense/code_unit.hpp"

namespace orvandel::interface::panes {

// The snippets of the workspace's scope, searchable by trigger and filtered by database and
// category. Its commands are "snippet" actions that read the selection.
class SnippetPane : public helpers::AdwBinBase {
public:
  SnippetPane();
  ~SnippetPane() override;

  // Shows `snippets`; the model is shared, so the list follows its changes.
  void initialize(const Glib::RefPtr<Gio::ListModel>& snippets);
  const Glib::RefPtr<Gtk::SingleSelection>& get_selection() const { return m_selection; }
  // The selected snippet; null without a selection.
  Glib::RefPtr<intellisense::CodeUnit> get_selected() const;

  Gtk::SearchEntry& entry_search() { return *m_entry_search; }
  Gtk::ToggleButton& button_filter() { return *m_button_filter; }
  Gtk::Revealer& revealer() { return *m_revealer; }
  // Selects `text` in the database or category filter (the empty text shows all).
  void select_database(const std::string& text);
  void select_category(const std::string& text);

private:
  bool matches(const intellisense::CodeUnit& unit) const;

  Gtk::ListView* m_listview = nullptr;
  Glib::RefPtr<Gtk::FilterListModel> m_filter_model;
  Gtk::PopoverMenu* m_pop_menu = nullptr;
  Gtk::Revealer* m_revealer = nullptr;
  Gtk::SearchEntry* m_entry_search = nullptr;
  Gtk::ToggleButton* m_button_filter = nullptr;
  GtkWidget* m_combo_database = nullptr;
  GtkWidget* m_combo_category = nullptr;
  Glib::RefPtr<Gtk::StringList> m_databases;
  Glib::RefPtr<Gtk::StringList> m_categories;
  Glib::RefPtr<Gtk::Filter> m_filter;
  Glib::RefPtr<Gtk::SingleSelection> m_selection;
};

}  // namespace orvandel::interface::panes
