#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtkmm/builder.h>
#include <gtkmm/stringlist.h>

#include "interface/storages/base_page.hpp"

typedef struct _AdwComboRow AdwComboRow;

namespace Gtk {
class Button;
}
namespace orvandel::model::setting {
class Server;
}
namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::storages::transform {

class TransformAssistant;

// One side of a transform wizard: a saved server, one of its databases and a schema. Picking a
// server opens its shared connection through the connection manager and lists its databases;
// the choices go into "OPTION|<SIDE>|..." at once, and Next writes the default option switches and
// prepares the engine. Nothing is selected at first, so that a single saved server can be picked.
class ConnectionPage : public BasePage {
public:
  using Server = orvandel::model::setting::Server;

  void initialize() override;
  void completion() override;

  // The profiles listed, in list order (the list shows "None" before them).
  const std::vector<std::shared_ptr<Server>>& get_servers() const { return m_servers; }
  std::shared_ptr<Server> selected_server() const;
  // The user's picks, `index` in get_servers(); one outside the list (or a name not listed) clears
  // the choice.
  void select_server(unsigned index);
  void select_database(const std::string& name);
  void select_schema(const std::string& name);
  std::string get_database() const;
  std::string get_schema() const;
  // Whether a connection is opening or a list is being read.
  bool get_busy() const { return m_busy > 0; }

  // "SOURCE" or "TARGET".
  const char* side() const { return m_side; }

  // Selects what a loaded profile names for this side.
  void assistant_changed_handler();

  AdwComboRow* combo_connection;
  AdwComboRow* combo_database;
  AdwComboRow* combo_schema;
  Glib::RefPtr<Gtk::StringList> servers;
  Glib::RefPtr<Gtk::StringList> databases;
  Glib::RefPtr<Gtk::StringList> schemas;
  Gtk::Button& button_load;

protected:
  ConnectionPage(TransformAssistant& wizard, const char* side, const Glib::RefPtr<Gtk::Builder>& builder);

  // Whether a profile belongs in the list.
  virtual bool lists(const Server& server) const = 0;
  // The side's connection opened (or failed, with `opened` false).
  virtual void connection_opened(bool opened) { (void)opened; }
  // The side's database was chosen.
  virtual void database_chosen() {}
  // Shows the failure of an open the way the side does.
  virtual void open_failed(const std::string& message) = 0;

  void connection_changed_handler();
  void database_changed_handler();
  void schema_changed_handler();
  void set_connection(std::shared_ptr<vossa::contracts::database::IConnection> connection);
  static void fill(const Glib::RefPtr<Gtk::StringList>& list, AdwComboRow* combo,
                   const std::vector<std::string>& items);

  TransformAssistant& m_transform;
  // Names to select once their list has been read (a profile restored while the connection opened).
  std::string m_pending_database;
  std::string m_pending_schema;

private:
  std::string key(const char* word) const;
  std::string selected_text(AdwComboRow* combo, const Glib::RefPtr<Gtk::StringList>& list) const;

  const char* m_side;
  std::vector<std::shared_ptr<Server>> m_servers;
  int m_busy = 0;
  bool m_filling = false;
  // Counts the picks, so that the answer of an older pick is dropped.
  unsigned m_generation = 0;
};

class SourcePage : public ConnectionPage {
public:
  explicit SourcePage(TransformAssistant& wizard);

protected:
  bool lists(const Server& server) const override;
  void connection_opened(bool opened) override;
  void open_failed(const std::string& message) override;
};

class TargetPage : public ConnectionPage {
public:
  explicit TargetPage(TransformAssistant& wizard);

  // Presents the options dialog.
  void button_options_clicked_handler();

  Gtk::Button& button_customize;

protected:
  TargetPage(TransformAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder);
  bool lists(const Server& server) const override;
  void connection_opened(bool opened) override;
  void database_chosen() override;
  void open_failed(const std::string& message) override;
};

}  // namespace orvandel::interface::storages::transform
