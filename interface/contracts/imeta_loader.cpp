/*
 * Fills choice widgets with entries from the connection: the inspector's list for a metadata kind,
 * or the columns of a query. The public methods wrap their widget or model in a Target, so the
 * filling code is written once against clear, add, add_group, add_child and flush. A fill empties
 * the target, puts in the optional extra entry and then adds the rest. The type fills are complete
 * when they return. The SQL fills leave a shared target with the query's callback, which adds the
 * rows later and then hands the outcome to Done.
 */
#include "interface/contracts/imeta_loader.hpp"

#include <functional>
#include <utility>
#include <vector>

#include <glibmm/i18n.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/liststore.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/stringobject.h>
#include <gtkmm/treestore.h>

#include "interface/dialogs/message_box.hpp"
#include "marnel/data/table_model.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/iinspectable.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::contracts {

namespace {

using vossa::foundation::AsyncResult;
using Rows = Glib::RefPtr<model::data::TableModel>;

// One kind of choice widget, emptied and refilled; what is added shows at the next flush. Groups
// and children matter only to tree stores; elsewhere both are plain entries.
class Target {
public:
  virtual ~Target() = default;
  virtual void clear() = 0;
  virtual void add(const Glib::ustring& text) = 0;
  virtual void add_group(const Glib::ustring& text) { add(text); }
  virtual void add_child(const Glib::ustring& text) { add(text); }
  // Shows what was added since the last flush.
  virtual void flush() {}
};

// Writes straight to the store, so the empty flush will do. The text goes into column 0, which
// must hold strings.
class ListStoreTarget : public Target {
public:
  explicit ListStoreTarget(Glib::RefPtr<Gtk::ListStore> model) : m_model(std::move(model)) {}
  void clear() override { m_model->clear(); }
  void add(const Glib::ustring& text) override { m_model->append()->set_value(0, text); }

private:
  Glib::RefPtr<Gtk::ListStore> m_model;
};

// Builds two levels from a plain sequence of calls, so a group has to be added before its
// children.
class TreeStoreTarget : public Target {
public:
  explicit TreeStoreTarget(Glib::RefPtr<Gtk::TreeStore> model) : m_model(std::move(model)) {}
  void clear() override {
    m_model->clear();
    // The clear removes the row this iterator points at; if it were kept, add_child would append
    // under a row that is gone.
    m_parent = {};
  }
  // Adds a top-level row without touching m_parent, so a plain entry such as the extra one does
  // not collect children.
  void add(const Glib::ustring& text) override { m_model->append()->set_value(0, text); }
  void add_group(const Glib::ustring& text) override {
    m_parent = m_model->append();
    m_parent->set_value(0, text);
  }
  void add_child(const Glib::ustring& text) override {
    // A child that comes before any group becomes a top-level row.
    if (!m_parent) return add(text);
    m_model->append(m_parent->children())->set_value(0, text);
  }

private:
  Glib::RefPtr<Gtk::TreeStore> m_model;
  // The row of the latest group; empty after a clear, until the next add_group.
  Gtk::TreeIter<Gtk::TreeRow> m_parent;
};

// A list model's entries go in with one change at the end: a drop-down over the list would
// otherwise answer every single one.
class ListModelTarget : public Target {
public:
  explicit ListModelTarget(IMetaLoader::StringObjects model) : m_model(std::move(model)) {}
  // Catches entries that were added without a closing flush.
  ~ListModelTarget() override { flush(); }
  // A copy would carry the same pending entries, and its destructor could add them to the model a
  // second time.
  ListModelTarget(const ListModelTarget&) = delete;
  ListModelTarget& operator=(const ListModelTarget&) = delete;
  void clear() override {
    // Entries still waiting belong to the content being thrown away; without this they would turn
    // up after the clear.
    m_pending.clear();
    m_model->remove_all();
  }
  void add(const Glib::ustring& text) override { m_pending.push_back(Gtk::StringObject::create(text)); }
  void flush() override {
    // Makes a repeated flush, the destructor's included, free of change signals.
    if (m_pending.empty()) return;
    // Appends at the end and removes nothing, so an extra entry flushed earlier keeps its place in
    // front.
    m_model->splice(m_model->get_n_items(), 0, m_pending);
    m_pending.clear();
  }

private:
  IMetaLoader::StringObjects m_model;
  // Entries added since the last flush, not yet in the model.
  std::vector<Glib::RefPtr<Gtk::StringObject>> m_pending;
};

// Batches like ListModelTarget, but a Gtk::StringList takes plain strings and wraps them itself.
class TextModelTarget : public Target {
public:
  explicit TextModelTarget(Glib::RefPtr<Gtk::StringList> model) : m_model(std::move(model)) {}
  ~TextModelTarget() override { flush(); }
  TextModelTarget(const TextModelTarget&) = delete;
  TextModelTarget& operator=(const TextModelTarget&) = delete;
  void clear() override {
    m_pending.clear();
    // Gtk::StringList has no call to remove everything, so this replaces all entries with none.
    m_model->splice(0, m_model->get_n_items(), {});
  }
  void add(const Glib::ustring& text) override { m_pending.push_back(text); }
  void flush() override {
    if (m_pending.empty()) return;
    m_model->splice(m_model->get_n_items(), 0, m_pending);
    m_pending.clear();
  }

private:
  Glib::RefPtr<Gtk::StringList> m_model;
  std::vector<Glib::ustring> m_pending;
};

// Holds the combo's C object, so that rows arriving after the widget's owner let it go do no harm.
class ComboTarget : public Target {
public:
  explicit ComboTarget(Gtk::ComboBoxText& combo) : m_combo(GTK_COMBO_BOX_TEXT(g_object_ref(combo.gobj()))) {}
  ~ComboTarget() override { g_object_unref(m_combo); }
  ComboTarget(const ComboTarget&) = delete;
  ComboTarget& operator=(const ComboTarget&) = delete;
  void clear() override { gtk_combo_box_text_remove_all(m_combo); }
  // The text serves as the row's id too, so an entry can be made active by its text.
  void add(const Glib::ustring& text) override { gtk_combo_box_text_append(m_combo, text.c_str(), text.c_str()); }
  GtkWidget* widget() const { return GTK_WIDGET(m_combo); }

private:
  GtkComboBoxText* m_combo;
};

// The first step of a fill. The flush at the end shows the extra entry while a query is still
// running, rather than together with its rows.
void begin(Target& target, bool with_extra, const Glib::ustring& extra_value) {
  target.clear();
  if (with_extra) target.add(extra_value);
  target.flush();
}

// Without a connection or an inspector the list is empty, and the fill then leaves the extra entry
// at most.
std::vector<std::string> support_list(const IMetaLoader& loader, vossa::contracts::database::DbMetaType kind) {
  auto connection = loader.get_connection();
  if (!connection) return {};
  auto inspector = connection->inspector();
  return inspector ? inspector->support(kind) : std::vector<std::string>{};
}

// Starting the search at 0 and going backwards tests the beginning alone: "##Text" is a heading,
// "a##b" is not.
bool is_heading(const std::string& entry) { return entry.rfind("##", 0) == 0; }

// The flat fill: headings are left out, since a plain list would offer them as choices.
void fill_with_type(const IMetaLoader& loader, Target& target, vossa::contracts::database::DbMetaType kind,
                    bool with_extra, const Glib::ustring& extra_value) {
  begin(target, with_extra, extra_value);
  for (const auto& entry : support_list(loader, kind))
    if (!is_heading(entry)) target.add(entry);
  target.flush();
}

// A cell without a value reads as empty text, which add_column and add_levels both skip.
std::string cell_text(const model::data::TableModel& rows, unsigned column, guint row) {
  return std::string(rows.get_text_at(column, row).value_or(""));
}

// Keeps the order of the rows and any duplicates; a query that should offer distinct values has to
// return them so.
void add_column(Target& target, const model::data::TableModel& rows, unsigned column) {
  for (guint row = 0; row < rows.get_n_rows(); ++row) {
    auto text = cell_text(rows, column, row);
    if (!text.empty()) target.add(text);
  }
}

// Opens a group whenever the group text differs from the last one seen, so the query should sort
// by group. The rows (A, x), (A, y), (B, z) give A with x and y, then B with z; a later row (A, w)
// would open a second A. A row with an empty group text puts its value under the group before it.
void add_levels(Target& target, const model::data::TableModel& rows, unsigned group_column, unsigned value_column) {
  std::string last_group;
  for (guint row = 0; row < rows.get_n_rows(); ++row) {
    auto group = cell_text(rows, group_column, row);
    if (!group.empty() && group != last_group) {
      target.add_group(group);
      last_group = group;
    }
    auto value = cell_text(rows, value_column, row);
    if (!value.empty()) target.add_child(value);
  }
}

// Throws the stored error again to learn its type. Glib::Error is itself a std::exception, so its
// handler must come first, or its code would be reported as -1.
std::string failure_text(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const Glib::Error& e) {
    return Glib::ustring::compose(_("Failed to fill combobox data: %1 -> %2."), e.code(), e.what());
  } catch (const std::exception& e) {
    return Glib::ustring::compose(_("Failed to fill combobox data: %1 -> %2."), -1, e.what());
  }
}

// Empties the target at once, runs the query on the connection's worker and adds the rows on the
// main loop. `combo` set: a failure is reported here and the fill completes normally.
void fill_with_sql(const IMetaLoader& loader, std::shared_ptr<Target> target, const std::string& sql, bool with_extra,
                   const Glib::ustring& extra_value, std::function<void(Target&, const model::data::TableModel&)> add,
                   IMetaLoader::Done callback, ComboTarget* combo) {
  auto connection = loader.get_connection();
  // Checked before the target is emptied: without a connection the old entries stay, and the
  // callback does not run.
  g_return_if_fail(connection != nullptr);
  begin(*target, with_extra, extra_value);
  // The lambda owns a share of the target, because the rows arrive after this function has
  // returned. The bare `combo` pointer stays valid with it, as it points at the same object.
  connection->execute_as_model_async(
      sql,
      [target, add = std::move(add), callback = std::move(callback), combo](const auto& result) {
        std::shared_ptr<AsyncResult<void>> outcome;
        if (result->failed()) {
          if (combo) {
            const auto text = failure_text(result->error());
            vossa::foundation::LoggingService::error(nullptr, text);
            dialogs::MessageBox::error(Glib::wrap(combo->widget()), text, "");
            outcome = std::make_shared<AsyncResult<void>>();
          } else {
            // These targets have no widget to show a message over, so the error goes to the caller
            // inside the outcome.
            outcome = std::make_shared<AsyncResult<void>>(result->error());
          }
        } else {
          // A success without a model counts as an empty result and still completes.
          if (auto rows = result->get()) add(*target, *rows);
          // The batching targets need this: otherwise their rows would wait for the target's
          // destructor and be missing when the callback looks.
          target->flush();
          outcome = std::make_shared<AsyncResult<void>>();
        }
        // Comes last, so that the callback finds the target filled; an empty callback is allowed.
        if (callback) callback(outcome);
      },
      loader.get_load_cancellable());
}

// Makes the one-column `add` step for fill_with_sql. The column is captured by value, since the
// step runs after the caller's frame is gone.
auto flat(unsigned column) {
  return [column](Target& target, const model::data::TableModel& rows) { add_column(target, rows, column); };
}

}  // namespace

void IMetaLoader::fill_list_store_with_type(const Glib::RefPtr<Gtk::ListStore>& model, DbMetaType kind, bool with_extra,
                                            const Glib::ustring& extra_value) {
  g_return_if_fail(model);
  // A local target is enough here and in the other type fills, because fill_with_type does not
  // keep it.
  ListStoreTarget target(model);
  fill_with_type(*this, target, kind, with_extra, extra_value);
}

void IMetaLoader::fill_tree_store_with_type(const Glib::RefPtr<Gtk::TreeStore>& model, DbMetaType kind, bool with_extra,
                                            const Glib::ustring& extra_value) {
  g_return_if_fail(model);
  TreeStoreTarget target(model);
  fill_with_type(*this, target, kind, with_extra, extra_value);
}

void IMetaLoader::fill_list_model_with_type(const StringObjects& model, DbMetaType kind, bool with_extra,
                                            const Glib::ustring& extra_value) {
  g_return_if_fail(model);
  ListModelTarget target(model);
  fill_with_type(*this, target, kind, with_extra, extra_value);
}

void IMetaLoader::fill_text_model_with_type(const Glib::RefPtr<Gtk::StringList>& model, DbMetaType kind,
                                            bool with_extra, const Glib::ustring& extra_value) {
  g_return_if_fail(model);
  TextModelTarget target(model);
  fill_with_type(*this, target, kind, with_extra, extra_value);
}

void IMetaLoader::fill_combo_with_type(Gtk::ComboBoxText& combobox, DbMetaType kind, bool with_extra,
                                       const Glib::ustring& extra_value) {
  ComboTarget target(combobox);
  fill_with_type(*this, target, kind, with_extra, extra_value);
}

// Keeps the headings that the flat fills drop: "##Numbers", "int", "bigint" become the group
// "Numbers" with the children "int" and "bigint". The extra entry stands above the groups as a row
// of its own.
void IMetaLoader::fill_tree_store_with_level_type(const Glib::RefPtr<Gtk::TreeStore>& model, DbMetaType kind,
                                                  bool with_extra, const Glib::ustring& extra_value) {
  g_return_if_fail(model);
  TreeStoreTarget target(model);
  begin(target, with_extra, extra_value);
  for (const auto& entry : support_list(*this, kind)) {
    // Cuts off the two marker characters, so the group shows its bare name.
    if (entry.find("##") != std::string::npos) target.add_group(entry.substr(2));
    else target.add_child(entry);
  }
}

void IMetaLoader::fill_list_store_with_sql_async(const Glib::RefPtr<Gtk::ListStore>& model, const std::string& sql,
                                                 unsigned column, bool with_extra, const Glib::ustring& extra_value,
                                                 Done callback) {
  g_return_if_fail(model);
  // Shared on the heap, unlike in the type fills, as the query's callback still needs the target
  // later. The null at the end means no combo: a failure reaches `callback` as an error.
  fill_with_sql(*this, std::make_shared<ListStoreTarget>(model), sql, with_extra, extra_value, flat(column),
                std::move(callback), nullptr);
}

// Gives top-level rows only, since the one-column step opens no groups;
// fill_tree_store_with_level_sql_async builds two levels.
void IMetaLoader::fill_tree_store_with_sql_async(const Glib::RefPtr<Gtk::TreeStore>& model, const std::string& sql,
                                                 unsigned column, bool with_extra, const Glib::ustring& extra_value,
                                                 Done callback) {
  g_return_if_fail(model);
  fill_with_sql(*this, std::make_shared<TreeStoreTarget>(model), sql, with_extra, extra_value, flat(column),
                std::move(callback), nullptr);
}

void IMetaLoader::fill_list_model_with_sql_async(const StringObjects& model, const std::string& sql, unsigned column,
                                                 bool with_extra, const Glib::ustring& extra_value, Done callback) {
  g_return_if_fail(model);
  // With an extra entry and ten rows the cleared model sees two insertions: one entry at position
  // 0, then ten at position 1.
  fill_with_sql(*this, std::make_shared<ListModelTarget>(model), sql, with_extra, extra_value, flat(column),
                std::move(callback), nullptr);
}

void IMetaLoader::fill_text_model_with_sql_async(const Glib::RefPtr<Gtk::StringList>& model, const std::string& sql,
                                                 unsigned column, bool with_extra, const Glib::ustring& extra_value,
                                                 Done callback) {
  g_return_if_fail(model);
  fill_with_sql(*this, std::make_shared<TextModelTarget>(model), sql, with_extra, extra_value, flat(column),
                std::move(callback), nullptr);
}

void IMetaLoader::fill_combo_with_sql_async(Gtk::ComboBoxText& combobox, const std::string& statement, unsigned column,
                                            bool with_extra, const Glib::ustring& extra_value, Done callback) {
  auto target = std::make_shared<ComboTarget>(combobox);
  // Taken before the move below empties `target`. Passing it on also selects the combo's way of
  // handling errors, with a log entry and a message box.
  auto* combo = target.get();
  fill_with_sql(*this, std::move(target), statement, with_extra, extra_value, flat(column), std::move(callback), combo);
}

void IMetaLoader::fill_tree_store_with_level_sql_async(const Glib::RefPtr<Gtk::TreeStore>& model,
                                                       const std::string& sql, unsigned group_column,
                                                       unsigned value_column, bool with_extra,
                                                       const Glib::ustring& extra_value, Done callback) {
  g_return_if_fail(model);
  fill_with_sql(
      *this, std::make_shared<TreeStoreTarget>(model), sql, with_extra, extra_value,
      [group_column, value_column](Target& target, const model::data::TableModel& rows) {
        add_levels(target, rows, group_column, value_column);
      },
      std::move(callback), nullptr);
}

// Accepts null as nothing to report. A failed combo fill arrives here as a success, because the
// user has already seen its error.
void IMetaLoader::fill_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result) {
  if (result) result->get();
}

}  // namespace orvandel::interface::contracts
