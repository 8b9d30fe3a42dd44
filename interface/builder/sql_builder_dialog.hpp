#pragma once

#include <memory>

#include <gtkmm/builder.h>
#include <sigc++/connection.h>

#include "interface/helpers/foreign_widget.hpp"

namespace Gtk {
class Button;
class ToggleButton;
}  // namespace Gtk

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::builder {

class BuilderView;

// The query builder in a dialog over a worksheet: OK puts the SELECT statement into the
// worksheet's editor at the cursor, selected; Execute does so and runs it; Cancel puts nothing.
// Only text crosses: the builder never reads SQL back.
//
// Use: create with new, initialize, present_over the worksheet. The dialog then owns itself: it
// makes the worksheet's window insensitive while it is open, gives it back its sensitivity however
// it closes, and goes once closed.
class SqlBuilderDialog : public helpers::AdwWindowBase {
public:
  using Connection = std::shared_ptr<vossa::contracts::database::IConnection>;

  SqlBuilderDialog();
  ~SqlBuilderDialog() override;

  void initialize(const Connection& connection);
  // `worksheet` receives the statement when it answers the executable-view contract; the builder
  // lists its database.
  void present_over(Gtk::Widget& worksheet);

  // The statement into the worksheet, then close.
  void close_and_save_sql();
  // The same, then run it.
  void close_and_execute_sql();

  BuilderView& get_builder() { return *m_builder_view; }
  Gtk::Button& get_button_cancel() { return m_button_cancel; }
  Gtk::Button& get_button_ok() { return m_button_ok; }
  Gtk::Button& get_button_execute() { return m_button_execute; }
  Gtk::ToggleButton& get_button_statement() { return m_button_statement; }

private:
  // Closes, and gives the keyboard to the editor that received the statement.
  void close_to_editor();
  explicit SqlBuilderDialog(const Glib::RefPtr<Gtk::Builder>& builder);
  void insert_statement(bool execute);
  void restore_window();

  BuilderView* m_builder_view = nullptr;
  Gtk::Button& m_button_cancel;
  Gtk::Button& m_button_ok;
  Gtk::Button& m_button_execute;
  Gtk::ToggleButton& m_button_statement;
  Connection m_connection;
  Gtk::Widget* m_worksheet = nullptr;
  sigc::connection m_worksheet_gone;
  Gtk::Window* m_disabled = nullptr;
  sigc::connection m_disabled_gone;
};

}  // namespace orvandel::interface::builder
