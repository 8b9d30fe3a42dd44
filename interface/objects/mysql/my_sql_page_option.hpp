#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtkmm/stringlist.h>

#include "interface/objects/pages/work_page.hpp"

namespace Gtk {
class Builder;
class ListBox;
}  // namespace Gtk

namespace orvandel::interface::objects::mysql {

// The "Options" page of the MySQL table designer: 23 rows of table options (engine, tablespace,
// character set and collation, row format, sizes, statistics, compression, ...) kept as the
// table's attributes under the option's keyword ("ENGINE", "CHARACTER SET"). Which rows show
// depends on the engine.
//
// Only what the table had and what the user set is written back: a row the user never touched
// gives back the value it was loaded with (also one its list lacks), a row without a value gives
// no attribute, a hidden row gives none, and attributes that are not options of this page stay.
class MySQLPageOption : public WorkPage {
public:
  MySQLPageOption();

  void initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                        vossa::foundation::AsyncCallback<void> callback) override;
  void load(const MetaObjectPtr& object) override;
  void save(const MetaObjectPtr& object) override;

  // The rows (by index) an engine shows; every row but the engine's own for an engine not listed.
  static std::vector<int> get_engine_options(const std::string& engine);
  // Shows or hides the rows of `rows`.
  void update_form_widget_visible(const std::vector<int>& rows, bool visible);
  // The rows' attribute keys in index order.
  static const std::vector<std::string>& row_names();
  Gtk::ListBox& get_preferences() { return m_preferences; }

private:
  enum class Kind { COMBO, ENTRY, SPIN, SWITCH };
  struct Row {
    std::string key;
    Kind kind;
    GtkWidget* row;     // the list box row
    GtkWidget* editor;  // the combo or entry row itself, the spin button or the switch
    Glib::RefPtr<Gtk::StringList> list;
    sigc::connection handler;
  };

  explicit MySQLPageOption(const Glib::RefPtr<Gtk::Builder>& builder);
  void add_row(const Glib::RefPtr<Gtk::Builder>& builder, const char* id, Kind kind,
               const Glib::RefPtr<Gtk::StringList>& list = {});
  void engine_changed();
  void row_changed(Row& row);
  std::string value_of(const Row& row) const;
  void show_value(Row& row, const std::string& value);

  Gtk::ListBox& m_preferences;
  std::vector<Row> m_rows;
  // The loaded values by key, written back as long as the user leaves their row alone.
  std::map<std::string, std::string> m_loaded;
  // The rows the user changed since the last load.
  std::set<std::string> m_touched;
  Glib::RefPtr<Gtk::StringList> m_model_engine = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::StringList> m_model_tablespace = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::StringList> m_model_storage = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::StringList> m_model_insert_method = Gtk::StringList::create({"", "NO", "FIRST", "LAST"});
  Glib::RefPtr<Gtk::StringList> m_model_charset = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::StringList> m_model_collation = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::StringList> m_model_row_format = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::StringList> m_model_block_size = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::StringList> m_model_pack_keys = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::StringList> m_model_stats_recalc = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::StringList> m_model_stats_persistent = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::StringList> m_model_compression = Gtk::StringList::create({});
  Glib::RefPtr<Gtk::StringList> m_model_encryption = Gtk::StringList::create({});
  bool m_showing = false;
};

}  // namespace orvandel::interface::objects::mysql
