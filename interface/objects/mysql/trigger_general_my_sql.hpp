#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtkmm/builder.h>
#include <gtkmm/stringlist.h>

#include "interface/objects/pages/work_page.hpp"

typedef struct _AdwComboRow AdwComboRow;

namespace orvandel::interface::objects::mysql {

// The "General" page of the MySQL trigger editor: definer, table, fire time and event, and the
// trigger's place among the table's triggers of the same time and event (FOLLOWS or PRECEDES
// another). A new trigger starts as AFTER DELETE; a stored value a list lacks is kept.
class TriggerGeneralMySQL : public WorkPage {
public:
  TriggerGeneralMySQL();

  void initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                        vossa::foundation::AsyncCallback<void> callback) override;
  void load(const MetaObjectPtr& object) override;
  void save(const MetaObjectPtr& object) override;

private:
  struct Choice {
    const char* id;
    AdwComboRow* row;
    Glib::RefPtr<Gtk::StringList> list;
    std::string kept;
  };
  enum { DEFINER, ENTITY, TIME, EVENT, ORDER, TRIGGER };

  explicit TriggerGeneralMySQL(const Glib::RefPtr<Gtk::Builder>& builder);
  void select(Choice& choice, const std::string& value);
  std::string value(const Choice& choice) const;
  void order_changed();

  std::vector<Choice> m_choices;
  std::vector<sigc::connection> m_handlers;
};

}  // namespace orvandel::interface::objects::mysql
