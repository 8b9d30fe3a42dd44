#pragma once

#include <string>
#include <vector>

#include <gtkmm/builder.h>
#include <gtkmm/stringlist.h>

#include "interface/objects/pages/work_page.hpp"

typedef struct _AdwComboRow AdwComboRow;
typedef struct _AdwEntryRow AdwEntryRow;

namespace Gtk {
class Switch;
}

namespace orvandel::interface::objects::mysql {

// The "General" page of the MySQL database editor: the database's name, default character set and
// collation ("CHARACTER", "COLLATE") and, on MySQL 8, encryption and read-only ("ENCRYPTION",
// "READONLY", "true" or "false"). Choosing a character set offers its collations only.
class DatabaseGeneralMySQL : public WorkPage {
public:
  DatabaseGeneralMySQL();

  void initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                        vossa::foundation::AsyncCallback<void> callback) override;
  void load(const MetaObjectPtr& object) override;
  void save(const MetaObjectPtr& object) override;

  const Glib::RefPtr<Gtk::StringList>& get_collations() const { return m_model_collation; }

private:
  explicit DatabaseGeneralMySQL(const Glib::RefPtr<Gtk::Builder>& builder);
  void charset_changed();

  AdwEntryRow* m_entry_name;
  AdwComboRow* m_combo_charset;
  AdwComboRow* m_combo_collation;
  Gtk::Switch& m_switch_encryption;
  Gtk::Switch& m_switch_readonly;
  Glib::RefPtr<Gtk::StringList> m_model_charset = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::StringList> m_model_collation = Gtk::StringList::create({});
  std::string m_kept_charset;
  std::string m_kept_collation;
  std::vector<sigc::connection> m_handlers;
};

}  // namespace orvandel::interface::objects::mysql
