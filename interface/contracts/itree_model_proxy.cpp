/*
 * Turns meta objects into the child lists of a lazily expanded tree, and has the connection fill
 * an object that is not loaded yet. The path starts in create_model_handler: a filled object is
 * answered at once through children_of, while another gets a placeholder list whose content
 * start_fill later replaces. The two halves meet in m_pending, which is looked up before an object
 * is read and emptied before its rows are shown. The connection, the display flags and the
 * cancellable come from the implementer's getters.
 */
#include "interface/contracts/itree_model_proxy.hpp"

#include <glibmm/i18n.h>
#include <glibmm/ustring.h>

#include "interface/dialogs/message_box.hpp"
#include "marnel/meta/meta_classify.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_event.hpp"
#include "marnel/meta/meta_routine.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_view.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::interface::contracts {

namespace {

using model::meta::DbObject;
using model::meta::MetaClassify;
using model::meta::MetaDatabase;
using model::meta::MetaList;
using model::meta::MetaObject;
using model::meta::MetaSchema;
using model::meta::MetaTable;

// Gives an empty text without a connection or a server, so the provider comparisons below simply
// do not match.
std::string provider_of(const std::shared_ptr<vossa::contracts::database::IConnection>& connection) {
  auto server = connection ? connection->get_server() : nullptr;
  return server ? server->get_provider() : std::string();
}

// True for the providers whose database node shows the content of its first schema directly, with
// no schema level in between. The name is lowercased first, so "MariaDB" is compared as "mariadb".
bool shows_schema_content(const std::string& provider) {
  const auto lower = Glib::ustring(provider).lowercase();
  return lower == "mariadb" || lower == "mysql";
}

template <class T> MetaList as_list(const std::vector<std::shared_ptr<T>>& items) {
  return MetaList(items.begin(), items.end());
}

}  // namespace

void ITreeModelProxy::build_classifier(const Items& list, const MetaSchema& schema) {
  g_return_if_fail(list);
  const auto provider = provider_of(get_connection());
  const bool additional = get_has_additional();
  // N_ only marks a title for translation; the _() in this lambda looks the translation up when
  // the node is made.
  auto add = [&](DbObject kind, const char* title, const MetaList& members) {
    list->append(MetaItem::create(
        MetaClassify::create_with_array(kind, schema.get_database(), schema.get_name(), _(title), members)));
  };
  add(DbObject::TABLE, N_("Tables"), as_list(schema.get_tables()));
  add(DbObject::VIEW, N_("Views"), as_list(schema.get_views()));
  if (provider == "Oracle" || provider == "PostgreSQL")
    add(DbObject::MATERIALIZED, N_("Materialized views"), as_list(schema.get_miews()));
  if (provider == "MariaDB" && additional) add(DbObject::EVENT, N_("Events"), as_list(schema.get_events()));
  if (additional && (provider == "MariaDB" || provider == "MySQL" || provider == "Oracle" || provider == "PostgreSQL" ||
                     provider == "SQLServer")) {
    add(DbObject::FUNCTION, N_("Functions"), as_list(schema.get_routines()));
    add(DbObject::PROCEDURE, N_("Procedures"), as_list(schema.get_routines()));
  }
}

// An object of another type, or a table when columns are not shown, gives an empty result. The
// items are gathered in a list store because build_classifier appends to one, then copied to the
// vector that start_fill hands to splice.
std::vector<Glib::RefPtr<MetaItem>> ITreeModelProxy::children_of(const std::shared_ptr<MetaObject>& object) {
  auto list = Gio::ListStore<MetaItem>::create();
  auto schema_content = [&](const MetaSchema& schema) {
    if (get_has_classifier()) {
      build_classifier(list, schema);
      return;
    }
    for (const auto& table : schema.get_tables()) list->append(MetaItem::create(table));
    for (const auto& view : schema.get_views()) list->append(MetaItem::create(view));
  };
  if (auto classify = std::dynamic_pointer_cast<MetaClassify>(object)) {
    for (const auto& member : classify->get_children()) list->append(MetaItem::create(member));
  } else if (auto schema = std::dynamic_pointer_cast<MetaSchema>(object)) {
    schema_content(*schema);
  } else if (auto table = std::dynamic_pointer_cast<MetaTable>(object)) {
    if (get_has_column())
      for (const auto& column : table->get_columns()) list->append(MetaItem::create(column));
  } else if (auto database = std::dynamic_pointer_cast<MetaDatabase>(object)) {
    if (!shows_schema_content(provider_of(get_connection()))) {
      for (const auto& each : database->get_schemas()) list->append(MetaItem::create(each));
    } else if (!database->get_schemas().empty()) {
      schema_content(*database->get_schemas().front());
    }
  }
  std::vector<Glib::RefPtr<MetaItem>> items;
  for (guint i = 0; i < list->get_n_items(); ++i) items.push_back(list->get_item(i));
  return items;
}

Glib::RefPtr<Gio::ListModel> ITreeModelProxy::create_model_handler(const Glib::RefPtr<Glib::ObjectBase>& item) {
  auto object = MetaItem::object_of(item);
  if (!object) return {};
  const auto kind = object->character();
  const bool classify = object->is_a<MetaClassify>();
  // Classifier nodes are given their members when they are created, so they are not loaded from
  // the server.
  const bool loads = !classify && (kind == DbObject::SCHEMA || kind == DbObject::DATABASE ||
                                   (kind == DbObject::TABLE && get_has_column()));
  if (!classify && !loads) return {};
  auto list = Gio::ListStore<MetaItem>::create();
  // m_pending is tested first, so is_filled is not asked of an object the worker is filling. A
  // second request for such an object gets a placeholder list of its own, which joins the waiting
  // ones.
  if (loads && (m_pending.count(object) || !object->is_filled())) {
    list->append(MetaItem::create_placeholder());
    start_fill(object, list);
    return list;
  }
  for (const auto& child : children_of(object)) list->append(child);
  // A null model makes the row a leaf without an expander; an empty list would leave it
  // expandable.
  if (list->get_n_items() == 0) return {};
  return list;
}

void ITreeModelProxy::start_fill(const std::shared_ptr<MetaObject>& object, const Items& target) {
  // The index operator creates the entry for the first request, so a size above 1 below means that
  // an earlier request has started the fill.
  auto& waiting = m_pending[object];
  waiting.push_back(target);
  if (waiting.size() > 1) return;  // already on its way
  auto connection = get_connection();
  if (!connection) {
    m_pending.erase(object);
    target->remove_all();
    return;
  }
  // The flags are read here, on the main loop, and copied into the work, which then does not touch
  // this object from the worker.
  const bool additional = get_has_additional();
  const bool schema_content = shows_schema_content(provider_of(connection));
  std::function<bool()> work = [connection, object, additional, schema_content]() {
    auto adapter = connection->adapter();
    if (!adapter) return false;
    switch (object->character()) {
      case DbObject::TABLE: adapter->fill_meta_object(*object, additional, true); break;
      case DbObject::DATABASE: {
        adapter->fill_meta_object(*object, false, additional);
        // The schemas are known once the database is filled. Where the database node shows its
        // first schema's content, that schema is filled in the same go, or the node would have
        // nothing to show.
        auto& schemas = static_cast<MetaDatabase&>(*object).get_schemas();
        if (schema_content && !schemas.empty()) adapter->fill_meta_object(*schemas.front(), false, additional);
        break;
      }
      default: adapter->fill_meta_object(*object, false, additional);
    }
    return true;
  };
  auto cancellable = get_load_cancellable();
  connection->run_async<bool>(
      std::move(work),
      [this, object](const std::shared_ptr<vossa::foundation::AsyncResult<bool>>& result) {
        auto found = m_pending.find(object);
        if (found == m_pending.end()) return;  // the tree was replaced meanwhile
        // The lists are taken out and the entry erased before the splice, so a request made while
        // the rows change no longer finds the object pending.
        auto lists = std::move(found->second);
        m_pending.erase(found);
        std::vector<Glib::RefPtr<MetaItem>> children;
        try {
          result->get();
          children = children_of(object);
        } catch (const std::exception& e) {
          dialogs::MessageBox::error(get_error_parent(), e.what(), "");
        }
        // After an error children is empty, and the splice then just takes the placeholder out.
        for (const auto& list : lists) list->splice(0, list->get_n_items(), children);
      },
      cancellable);
}

}  // namespace orvandel::interface::contracts
