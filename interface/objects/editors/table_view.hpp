#pragma once

#include <functional>
#include <optional>
#include <string>

#include "interface/contracts/ide/ikeeps_place.hpp"
#include "interface/objects/editors/object_editor.hpp"

namespace Gtk {
class Button;
class Notebook;
}  // namespace Gtk

namespace orvandel::interface::objects {

class ITablePage;

// Adds the vendor's pages to a table editor: for "MySQL" the columns, indexes, foreign keys,
// checks, triggers, options and comment pages, in that order before the preview; nothing for
// another vendor.
class TableFactory {
public:
  TableFactory() = delete;
  static void build_pages(const ObjectEditor::AddPage& add, const std::string& vendor);
};

// The table designer: an object editor of one table whose list pages the "table" actions edit
// through get_active_page. Append, insert and delete are sensitive on a list page; the moves as
// well, except on PostgreSQL; Save follows the modified flag.
class TableView : public ObjectEditor, public contracts::ide::IKeepsPlace {
public:
  TableView();

  // The page shown; the "table" actions work on it when it is a list page.
  Gtk::Widget* get_active_page();

  // The layout keeps the statement text the designer would send; the table itself reopens as the
  // server has it.
  Place get_place() override;
  void set_place(const Place&) override {}

  // That page as a list page, or null.
  ITablePage* get_active_list();
  // Marks the page shown changed (a row command edited it).
  void mark_active_changed();

protected:
  MetaObjectPtr create_meta() const override;
  void build_pages(const std::string& provider) override;
  bool fill_deep() const override { return true; }
  std::string load_error_format() const override;
  std::string save_error_format() const override;
  std::optional<NamePrompt> name_prompt() const override;
  void current_page_changed() override;
  // A server without CREATE OR REPLACE TRIGGER drops a changed trigger before it makes it anew.
  std::vector<Undo> undo_plan() override;

private:
  explicit TableView(const Glib::RefPtr<Gtk::Builder>& builder);
  void update_save_button();

  Gtk::Button& m_button_save;
  Gtk::Button& m_button_append;
  Gtk::Button& m_button_insert;
  Gtk::Button& m_button_delete;
  Gtk::Button& m_button_move_up;
  Gtk::Button& m_button_move_down;
  std::string m_provider;
};

}  // namespace orvandel::interface::objects
