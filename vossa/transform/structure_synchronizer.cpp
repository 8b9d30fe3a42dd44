#include "vossa/transform/structure_synchronizer.hpp"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <utility>

#include <glib.h>
#include <glibmm/error.h>

#include "marnel/meta/db_object.hpp"
#include "marnel/meta/meta_event.hpp"
#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_routine.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_view.hpp"
#include "marnel/transform/patcher.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/supports/database/builder_text.hpp"
#include "vossa/supports/database/statement_run.hpp"
#include "vossa/transform/schema_retarget.hpp"
#include "vossa/transform/session_settings.hpp"

namespace orvandel::vossa::transform {

using model::meta::MetaObject;
using model::meta::MetaSchema;
namespace text = supports::database::builder_text;

namespace {

// Figures the server keeps about a table's rows, not part of its structure.
const char* const statistics[] = {"AUTO_INCREMENT", "AVG_ROW_LENGTH"};

void drop_statistics(MetaSchema& schema) {
  for (const auto& table : schema.get_tables()) {
    for (const char* key : statistics) table->remove_attribute(key);
    // The list of values the server chose carries the measured row length too, which moves with
    // the rows (and with when the engine last counted them).
    auto chosen = table->get_attribute("IMPLICIT_OPTIONS");
    if (!chosen) continue;
    auto items = text::split_list(*chosen);
    std::erase_if(items, [](const std::string& item) {
      return std::any_of(std::begin(statistics), std::end(statistics),
                         [&](const char* key) { return item.rfind(std::string(key) + "=", 0) == 0; });
    });
    table->set_attribute("IMPLICIT_OPTIONS", text::join(items, ","));
  }
}

template <class T> std::vector<std::shared_ptr<MetaObject>> objects(const std::vector<std::shared_ptr<T>>& list) {
  return {list.begin(), list.end()};
}

}  // namespace

StructureSynchronizer::StructureSynchronizer(std::shared_ptr<TransformOptions> options)
    : TransformEngine(std::move(options)), m_patcher(model::transform::Patcher::create()) {}

StructureSynchronizer::~StructureSynchronizer() = default;

std::shared_ptr<StructureSynchronizer> StructureSynchronizer::create(std::shared_ptr<TransformOptions> options) {
  g_return_val_if_fail(options != nullptr, nullptr);
  return std::shared_ptr<StructureSynchronizer>(new StructureSynchronizer(std::move(options)));
}

void StructureSynchronizer::initialize() {
  if (!require_connections(G_STRFUNC)) return;
  m_schema_source = side_schema("SOURCE");
  m_schema_target = side_schema("TARGET");
  load();
  // The wizard initializes on leaving its target page and previews at once on the next one.
  m_fresh = true;
}

void StructureSynchronizer::load() {
  for (const auto& [schema, connection] :
       {std::pair{m_schema_source, get_server_source()}, std::pair{m_schema_target, get_server_target()}}) {
    schema->reset();
    adapter_of(connection).fill_meta_object(*schema, true, true);
  }
}

int StructureSynchronizer::compare() {
  auto& source = *m_schema_source;
  auto& target = *m_schema_target;
  const std::string source_name = source.get_name();
  const std::string source_database = source.get_database();
  const std::string target_name = target.get_name();
  if (source_name != target_name) SchemaRetarget::move(source, source_name, target_name);
  // The schema itself keeps its names, which the next load reads from.
  source.set_database(source_database);
  drop_statistics(source);
  drop_statistics(target);

  // A view's query names its tables with or without their schema, as the loading session had it;
  // both sides are compared without it, and the source keeps its own text for the script.
  std::vector<std::string> source_definitions, target_definitions;
  for (const auto& view : source.get_views()) {
    source_definitions.push_back(view->get_definition());
    view->set_definition(SchemaRetarget::requalify(view->get_definition(), target_name, ""));
  }
  for (const auto& view : target.get_views()) {
    target_definitions.push_back(view->get_definition());
    view->set_definition(SchemaRetarget::requalify(view->get_definition(), target_name, ""));
  }
  // The schemas' own names differ by design.
  source.set_name(target_name);
  const int state = m_patcher->diff_model(target, source);
  source.set_name(source_name);
  for (std::size_t i = 0; i < source_definitions.size(); ++i)
    source.get_views()[i]->set_definition(source_definitions[i]);
  for (std::size_t i = 0; i < target_definitions.size(); ++i)
    target.get_views()[i]->set_definition(target_definitions[i]);
  return state;
}

SyncPreview StructureSynchronizer::preview() {
  if (!m_schema_source || !m_schema_target) {
    if (!require_connections(G_STRFUNC)) return {};
    m_schema_source = side_schema("SOURCE");
    m_schema_target = side_schema("TARGET");
    m_fresh = false;
  }
  if (!std::exchange(m_fresh, false)) load();
  compare();
  // The comparison is handed back on the target schema, the side the script changes: its map holds
  // each object's state (2 only in the target, 4 only in the source, 8 different).
  m_schema_target->diff() = m_schema_source->diff();
  m_schema_target->slice() = m_schema_source->slice();
  return m_schema_target;
}

int StructureSynchronizer::state_of(const std::string& group, const std::string& name) const {
  const auto& diff = m_schema_source->diff();
  auto found = diff.find(group + "." + name);
  return found == diff.end() ? 0 : found->second;
}

namespace {

struct Group {
  const char* name;
  std::vector<std::shared_ptr<MetaObject>> source;
  std::vector<std::shared_ptr<MetaObject>> target;
};

std::vector<Group> groups_of(const MetaSchema& source, const MetaSchema& target) {
  return {
      {"tables", objects(source.get_tables()), objects(target.get_tables())},
      {"views", objects(source.get_views()), objects(target.get_views())},
      {"routines", objects(source.get_routines()), objects(target.get_routines())},
      {"events", objects(source.get_events()), objects(target.get_events())},
  };
}

}  // namespace

std::vector<StructureSynchronizer::Difference> StructureSynchronizer::differences() const {
  std::vector<Difference> result;
  if (!m_schema_source || !m_schema_target) return result;
  for (const auto& group : groups_of(*m_schema_source, *m_schema_target)) {
    std::map<std::string, std::shared_ptr<MetaObject>> targets;
    for (const auto& object : group.target) targets.emplace(object->get_name(), object);
    for (const auto& object : group.source) {
      auto target = targets.find(object->get_name());
      // The map names only what differs: an object on both sides without an entry is the same.
      int state = state_of(group.name, object->get_name());
      if (state == 0) state = target == targets.end() ? model::meta::ADDED : model::meta::IDENTICAL;
      result.push_back(
          {group.name, object->get_name(), state, object, target == targets.end() ? nullptr : target->second});
      if (target != targets.end()) targets.erase(target);
    }
    for (const auto& object : group.target)
      if (targets.count(object->get_name()))
        result.push_back({group.name, object->get_name(), model::meta::REMOVED, nullptr, object});
  }
  return result;
}

std::vector<std::string> StructureSynchronizer::script_of(const Difference& difference) const {
  std::vector<std::string> script;
  // The script is shown to be run later too; the run takes NO_BACKSLASH_ESCAPES out of the mode.
  auto builder = get_server_target()->builder()->for_script();
  auto drop = [&](const MetaObject& object) {
    return get_server_target()->statement()->drop_object(object.character(), object.get_database(), object.get_schema(),
                                                         object.get_name(), "");
  };
  auto append = [&](std::vector<std::string> statements) {
    for (auto& sql : statements)
      if (!text::trim(sql).empty()) script.push_back(std::move(sql));
  };
  if (difference.state == model::meta::REMOVED && difference.target) {
    append({drop(*difference.target)});
  } else if (difference.state == model::meta::ADDED && difference.source) {
    append(builder->create_statements(*difference.source, true));
  } else if (difference.state == model::meta::CHANGED && difference.source) {
    if (difference.group == "tables") {
      append(builder->patch_statements(*difference.source, true));
    } else {
      append({drop(*difference.source)});
      append(builder->create_statements(*difference.source, true));
    }
  }
  return script;
}

namespace {

bool is_name_char(char c) {
  return g_ascii_isalnum(c) || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// Whether `text` names `name` as a word of its own (bare or between backquotes), in any case.
bool mentions(const std::string& text, const std::string& name) {
  if (name.empty()) return false;
  for (std::size_t at = 0; at + name.size() <= text.size(); ++at) {
    if (g_ascii_strncasecmp(text.c_str() + at, name.c_str(), name.size()) != 0) continue;
    const std::size_t end = at + name.size();
    if ((at == 0 || !is_name_char(text[at - 1])) && (end == text.size() || !is_name_char(text[end]))) return true;
  }
  return false;
}

std::string text_of(const MetaObject& object) {
  if (auto* view = dynamic_cast<const model::meta::MetaView*>(&object)) return view->get_definition();
  if (auto* routine = dynamic_cast<const model::meta::MetaRoutine*>(&object)) return routine->get_body();
  return {};
}

// Views and routines made so that each comes after those it uses (a view over a view, a view calling
// a function): otherwise in the order given. A cycle is broken where it closes.
std::vector<std::size_t> dependency_order(const std::vector<StructureSynchronizer::Difference>& all,
                                          const std::vector<std::size_t>& made) {
  std::vector<std::string> texts;
  for (std::size_t i : made) texts.push_back(text_of(*all[i].source));
  std::vector<int> state(made.size(), 0);  // 1 visiting, 2 placed
  std::vector<std::size_t> order;
  std::function<void(std::size_t)> place = [&](std::size_t k) {
    if (state[k]) return;
    state[k] = 1;
    for (std::size_t other = 0; other < made.size(); ++other)
      if (other != k && mentions(texts[k], all[made[other]].name)) place(other);
    state[k] = 2;
    order.push_back(made[k]);
  };
  for (std::size_t k = 0; k < made.size(); ++k) place(k);
  return order;
}

bool made_together(const std::string& a, const std::string& b) {
  auto code = [](const std::string& group) { return group == "views" || group == "routines"; };
  return a == b || (code(a) && code(b));
}

}  // namespace

std::vector<StructureSynchronizer::Step> StructureSynchronizer::plan() {
  std::vector<Step> steps;
  if (!m_schema_source || !m_schema_target) return steps;
  m_fresh = false;
  load();
  if (compare() == model::meta::IDENTICAL) return steps;
  auto selected = [&](const MetaObject& object) {
    return has_option(key("OPTION", model::meta::to_string(object.character()), object.get_name()));
  };
  auto add = [&](const Difference& difference) {
    const auto& object = difference.source ? difference.source : difference.target;
    if (!selected(*object)) return;
    auto statements = script_of(difference);
    if (!statements.empty()) steps.push_back({difference, std::move(statements)});
  };
  // Creates and alters group by group (views and routines as one, each after what it uses), then
  // the group's drops.
  const auto all = differences();
  for (std::size_t first = 0; first < all.size();) {
    std::size_t end = first;
    while (end < all.size() && made_together(all[end].group, all[first].group)) ++end;
    std::vector<std::size_t> made;
    for (std::size_t i = first; i < end; ++i)
      if (all[i].state != model::meta::REMOVED && all[i].source) made.push_back(i);
    if (all[first].group != "tables") made = dependency_order(all, made);
    for (std::size_t i : made) add(all[i]);
    for (std::size_t i = first; i < end; ++i)
      if (all[i].state == model::meta::REMOVED) add(all[i]);
    first = end;
  }
  return steps;
}

std::vector<std::string> StructureSynchronizer::generate() {
  std::vector<std::string> script;
  for (auto& step : plan())
    for (auto& sql : step.statements) script.push_back(std::move(sql));
  return script;
}

std::vector<StructureSynchronizer::NewKey> StructureSynchronizer::new_keys(const Difference& difference) const {
  std::vector<NewKey> keys;
  // A table created by the script is empty: only a table that keeps its rows can hold rows that
  // break a key added to it.
  auto* table = dynamic_cast<const model::meta::MetaTable*>(difference.source.get());
  if (difference.state != model::meta::CHANGED || !table) return keys;
  const std::string schema = m_schema_target->get_name();
  for (const auto& constraint : table->get_constraints()) {
    auto* key = dynamic_cast<const model::meta::MetaForeignKey*>(constraint.get());
    if (!key) continue;
    auto state = table->diff().find("constraints." + key->get_name());
    if (state == table->diff().end() || (state->second != model::meta::ADDED && state->second != model::meta::CHANGED))
      continue;
    // A key over several columns may come as one object per column.
    auto same =
        std::find_if(keys.begin(), keys.end(), [&](const NewKey& each) { return each.name == key->get_name(); });
    if (same == keys.end()) {
      const std::string& refer_schema = key->get_refer_schema();
      keys.push_back({key->get_name(),
                      schema,
                      table->get_name(),
                      {},
                      refer_schema.empty() ? schema : refer_schema,
                      key->get_refer_table(),
                      {}});
      same = std::prev(keys.end());
    }
    for (const auto& column : text::split_list(key->get_local_columns())) same->columns.push_back(column);
    for (const auto& column : text::split_list(key->get_refer_columns())) same->refer_columns.push_back(column);
  }
  return keys;
}

std::string StructureSynchronizer::unmatched_rows(const NewKey& key, const std::string& what) const {
  auto& builder = builder_of(get_server_target());
  auto id = [&](const std::vector<std::string>& names) { return builder.quote_id_names(names, "."); };
  // A row is held to the key only when none of its columns is NULL; one without a parent row finds
  // NULL in the parent's columns.
  std::string on, where;
  for (std::size_t i = 0; i < key.columns.size() && i < key.refer_columns.size(); ++i) {
    on += std::string(i ? " AND " : "") + id({"p", key.refer_columns[i]}) + " = " + id({"c", key.columns[i]});
    where += " AND " + id({"c", key.columns[i]}) + " IS NOT NULL";
  }
  const std::string first_parent = key.refer_columns.empty() ? std::string() : key.refer_columns.front();
  return "SELECT " + what + " FROM " + id({key.schema, key.table}) + " AS " + id({"c"}) + " LEFT JOIN " +
         id({key.refer_schema, key.refer_table}) + " AS " + id({"p"}) + " ON " + on + " WHERE " +
         id({"p", first_parent}) + " IS NULL" + where;
}

std::size_t StructureSynchronizer::check_keys(const std::vector<NewKey>& keys) {
  std::size_t broken = 0;
  auto& builder = builder_of(get_server_target());
  for (const auto& key : keys) {
    if (key.columns.empty() || key.columns.size() != key.refer_columns.size()) continue;
    const std::string named = "Foreign key " + builder.quote_id_names({key.name}, "") + " of " +
                              builder.quote_id_names({key.schema, key.table}, ".");
    const std::string find = unmatched_rows(key, builder.quote_id_names({"c"}, "") + ".*");
    try {
      auto count = get_server_target()->execute_as_scalar(unmatched_rows(key, "COUNT(*)"));
      const std::string rows = count && !count->get_is_null() ? count->to_string() : "0";
      if (rows == "0") continue;
      ++broken;
      report_warning(named + ": " + rows + (rows == "1" ? " row matches" : " rows match") + " no row of " +
                     builder.quote_id_names({key.refer_schema, key.refer_table}, ".") +
                     ". The key is in place, the rows are as they were; find them with:\n" + find + ";");
    } catch (const Glib::Error& error) {
      ++broken;
      report_warning(named + ": its rows could not be checked (" + std::string(error.what()) +
                     "); find the rows that match nothing with:\n" + find + ";");
    }
  }
  return broken;
}

void StructureSynchronizer::handle() {
  if (!check_connections(G_STRFUNC)) return;
  begin_run(false);
  const bool keep_going = continue_on_error();
  if (!m_schema_source || !m_schema_target) {
    // Nothing compared is nothing done: the run must not read as a success.
    report(false, "Nothing was read to compare.");
    report_finished("Process is broken: Nothing was read to compare.");
    return;
  }
  std::string broken;
  std::size_t unmatched = 0, failed = 0, statements = 0;
  try {
    SessionSettings source_session(get_server_source(), SessionSettings::Side::SOURCE);
    SessionSettings target_session(get_server_target(), SessionSettings::Side::TARGET);
    // The session adds keys with the checks off, so rows that break them are looked for afterwards.
    std::vector<NewKey> keys;
    for (const auto& step : plan()) {
      bool done = true;
      for (std::size_t i = 0; i < step.statements.size(); ++i) {
        const std::string sql = text::trim(step.statements[i]);
        if (sql.empty()) continue;
        if (is_cancelled()) {
          report(false, "Cancelled.");
          broken = "Cancelled.";
        } else {
          ++statements;
          try {
            get_server_target()->execute_no_query(sql);
            report(true);
          } catch (const Glib::Error& error) {
            done = false;
            ++failed;
            report(false, error.what());
            if (!keep_going) broken = error.what();
          }
        }
        if (broken.empty()) continue;
        // The session keeps its settings: what the step changed before it stopped is put back.
        auto target = get_server_target();
        supports::database::StatementRun(*target, *target->builder()).restore_session(step.statements, i);
        break;
      }
      if (done && broken.empty())
        for (auto& key : new_keys(step.difference)) keys.push_back(std::move(key));
      if (!broken.empty()) break;
    }
    unmatched = check_keys(keys);
  } catch (const Glib::Error& error) {
    report(false, std::string("Load meta data......\n") + error.what());
    broken = error.what();
  } catch (const std::exception& error) {
    report(false, error.what());
    broken = error.what();
  }
  if (!broken.empty()) report_finished("Process is broken: " + broken);
  // A run that went on past a failed statement has not done what it was asked.
  else if (failed > 0)
    report_finished("Synchronize structure......[" + std::to_string(failed) + " of " + std::to_string(statements) +
                    " statements failed]");
  else if (unmatched > 0)
    report_finished("Synchronize structure......[done, with warnings]: " + std::to_string(unmatched) +
                    (unmatched == 1 ? " new foreign key has" : " new foreign keys have") +
                    " rows that match no parent row.");
  else report_finished("Synchronize structure......[done]");
}

}  // namespace orvandel::vossa::transform
