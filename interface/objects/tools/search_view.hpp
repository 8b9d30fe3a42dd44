#pragma once

#include <functional>
#include <memory>
#include <string>

#include <giomm/liststore.h>
#include <gtkmm/singleselection.h>

#include "interface/contracts/ide/ikeeps_place.hpp"
#include "interface/intellisense/member_detail.hpp"
#include "interface/objects/worksheet.hpp"

namespace Gtk {
class Sorter;
class Button;
class ColumnView;
class DropDown;
class PopoverMenu;
}  // namespace Gtk

namespace orvandel::interface::intellisense {
class DataHost;
}

namespace orvandel::interface::objects {

class QueryView;

// A worksheet that searches the connection's completion dictionary by name prefix and lists the
// databases, schemas, tables, views, columns, keywords and routines found, with where they live.
// It sends nothing to the server: it shows what the collector has gathered so far.
class SearchView : public Worksheet, public contracts::ide::IKeepsPlace {
public:
  using Member = intellisense::MemberDetail;
  // Hits read per search, before the category filter.
  static constexpr std::size_t LIMIT = 21;

  SearchView();
  ~SearchView() override;

  void initialize(const Connection& connection, const std::string& database, const std::string& schema,
                  const std::string& object, const std::string& extend) override;

  std::string get_keyword() const;
  void set_keyword(const std::string& keyword);
  // The layout keeps the keyword.
  Place get_place() override;
  void set_place(const Place& place) override;
  void set_data_host(std::shared_ptr<intellisense::DataHost> host) { m_host = std::move(host); }

  // Runs the search of the keyword entry with the category of the drop-down.
  void search();
  // Drop-down position to category mask ("All" is every category up to PROCEDURE).
  static unsigned category_mask(unsigned position);
  static const char* member_icon(unsigned category);
  static std::string category_name(unsigned category);

  // The selected result, or null.
  Glib::RefPtr<Member> get_selected() const;

  // The commands of the result menu, on the selected result, opening their pages in the page's
  // workspace. "query": a query worksheet with query_text() of the result; null when nothing is
  // selected.
  QueryView* query_selected(int limit);
  // The SELECT of a result: all columns of a table or view, one column of a column's table, a
  // placeholder table for a database or schema; empty for anything else.
  std::string query_text(const Member& member, int limit) const;
  // "open": the object list explores a database or schema; a table, view or column's table opens
  // in a data browser page. Returns that page (null for the object list or nothing selected).
  contracts::ide::IWorksheet* open_selected();
  // "edit": the editor of a database, table, view, column's table, or of a function or procedure
  // where the connection explores them. Returns that page (null for any other result).
  contracts::ide::IWorksheet* edit_selected();
  // "source": a new query worksheet, filled with the DDL once the worker has read it; it stays
  // empty for a result that has no DDL.
  QueryView* source_selected();
  Glib::RefPtr<Gtk::SingleSelection> selection;
  Glib::RefPtr<Gio::ListStore<Member>> get_results() const { return m_model_search; }
  Gtk::DropDown& get_combo_category() const { return *m_combo_category; }

private:
  void add_column(const char* title, int fixed_width, std::function<std::string(const Member&)> text, bool with_icon,
                  Glib::RefPtr<Gtk::Sorter> sorter);
  void pressed_handler(int n_press, double x, double y, unsigned button);

  Gtk::Widget* m_entry_row_keyword;
  Gtk::DropDown* m_combo_category;
  Gtk::ColumnView* m_view_detail;
  Gtk::PopoverMenu* m_pop_menu_detail;
  Glib::RefPtr<Gio::ListStore<Member>> m_model_search;
  std::shared_ptr<intellisense::DataHost> m_host;
};

}  // namespace orvandel::interface::objects
