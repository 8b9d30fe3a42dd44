#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtkmm/builder.h>
#include <gtkmm/stringlist.h>

#include "interface/objects/pages/work_page.hpp"
#include "vossa/contracts/database/db_meta_type.hpp"

typedef struct _AdwComboRow AdwComboRow;
typedef struct _GtkSwitch GtkSwitch;

namespace orvandel::interface::objects::mysql {

// A page of combo and switch rows, each showing one attribute of the object (keyed by the row's
// id). A combo lists the inspector's values of a kind, or the server's accounts, after an empty
// entry that means "not given"; a stored value that a list lacks is kept. A switch holds "true"
// or "false".
class AttributePage : public WorkPage {
public:
  struct Choice {
    const char* id;
    const char* key;
    vossa::contracts::database::DbMetaType kind;  // USER: the server's accounts
  };
  struct Switch {
    const char* id;
    const char* key;
  };

  void initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                        vossa::foundation::AsyncCallback<void> callback) override;
  void load(const MetaObjectPtr& object) override;
  void save(const MetaObjectPtr& object) override;

protected:
  // `write_empty`: the empty entry is saved as ""; otherwise it leaves the attribute as it was.
  AttributePage(const Glib::RefPtr<Gtk::Builder>& builder, std::vector<Choice> choices, std::vector<Switch> switches,
                bool write_empty);

private:
  struct Row {
    Choice choice;
    AdwComboRow* row;
    Glib::RefPtr<Gtk::StringList> list;
    std::string kept;
  };
  std::vector<Row> m_rows;
  std::vector<std::pair<Switch, GtkSwitch*>> m_switches;
  std::vector<sigc::connection> m_handlers;
  std::map<std::string, std::string> m_loaded;
  bool m_write_empty;
};

// The "Advanced" page of a view: definer, algorithm, SQL security and check option.
class ViewAdvancedMySQL : public AttributePage {
public:
  ViewAdvancedMySQL();
};

// The "Advanced" page of a function or procedure: definer, SQL security, data access, and whether
// it is deterministic and in SQL.
class FunctionAdvancedMySQL : public AttributePage {
public:
  FunctionAdvancedMySQL();
};

}  // namespace orvandel::interface::objects::mysql
