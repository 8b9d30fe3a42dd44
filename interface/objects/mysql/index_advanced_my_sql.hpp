#pragma once

#include <map>
#include <string>

#include <gtkmm/builder.h>
#include <gtkmm/stringlist.h>

#include "interface/objects/pages/work_page.hpp"

typedef struct _AdwComboRow AdwComboRow;
typedef struct _AdwEntryRow AdwEntryRow;

namespace Gtk {
class Switch;
}

namespace orvandel::interface::objects::mysql {

// The "Advanced" page of the MySQL index editor: key block size, method, full-text parser,
// visibility, the engine attributes, algorithm and lock, kept as the index's attributes under
// those keywords. Visibility shows where the server has it (MySQL 8, MariaDB 10.6 and later), the
// engine attributes on MySQL 8 only; a stored value a list lacks is kept.
class IndexAdvancedMySQL : public WorkPage {
public:
  IndexAdvancedMySQL();

  void initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                        vossa::foundation::AsyncCallback<void> callback) override;
  void load(const MetaObjectPtr& object) override;
  void save(const MetaObjectPtr& object) override;

private:
  explicit IndexAdvancedMySQL(const Glib::RefPtr<Gtk::Builder>& builder);
  void open_json_editor(AdwEntryRow* row);

  struct Choice {
    const char* key;
    AdwComboRow* row;
    Glib::RefPtr<Gtk::StringList> list;
  };
  std::vector<Choice> m_choices;
  Gtk::Switch& m_switch_visible;
  AdwEntryRow* m_engine_attribute;
  AdwEntryRow* m_engine_attribute2;
  std::map<std::string, std::string> m_kept;
  std::vector<sigc::connection> m_handlers;
};

}  // namespace orvandel::interface::objects::mysql
