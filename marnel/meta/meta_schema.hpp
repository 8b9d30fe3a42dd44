/*
 * Holds the contents of a schema in five ordered lists of shared pointers. Callers fill and edit
 * them through the mutable getters, which hand out the list itself, so no signal or lock
 * accompanies a change. The override of child_lists shows the same members in base-type form to
 * clone and reset.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "marnel/meta/meta_object.hpp"

namespace orvandel::model::meta {

// Declarations are enough for lists of shared pointers; code that converts or casts the elements,
// such as child_lists, needs the full headers.
class MetaEvent;
class MetaRoutine;
class MetaTable;
class MetaView;

// A schema of a database and its objects, each list in load order: tables, views, materialized
// views ("miews"), routines (functions and procedures) and events.
class MetaSchema : public MetaObject {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<MetaSchema> create();
  static std::shared_ptr<MetaSchema> create_with_names(const std::string& database, const std::string& name);

  DbObject character() const override { return DbObject::SCHEMA; }

  std::vector<std::shared_ptr<MetaTable>>& get_tables() { return m_tables; }
  const std::vector<std::shared_ptr<MetaTable>>& get_tables() const { return m_tables; }
  std::vector<std::shared_ptr<MetaView>>& get_views() { return m_views; }
  const std::vector<std::shared_ptr<MetaView>>& get_views() const { return m_views; }
  std::vector<std::shared_ptr<MetaView>>& get_miews() { return m_miews; }
  const std::vector<std::shared_ptr<MetaView>>& get_miews() const { return m_miews; }
  std::vector<std::shared_ptr<MetaRoutine>>& get_routines() { return m_routines; }
  const std::vector<std::shared_ptr<MetaRoutine>>& get_routines() const { return m_routines; }
  std::vector<std::shared_ptr<MetaEvent>>& get_events() { return m_events; }
  const std::vector<std::shared_ptr<MetaEvent>>& get_events() const { return m_events; }

  const std::vector<ChildList>& child_lists() const override;

private:
  std::vector<std::shared_ptr<MetaTable>> m_tables;
  std::vector<std::shared_ptr<MetaView>> m_views;
  // Has the same element type as the views, so the compiler does not notice an object put in the
  // other list.
  std::vector<std::shared_ptr<MetaView>> m_miews;
  std::vector<std::shared_ptr<MetaRoutine>> m_routines;
  std::vector<std::shared_ptr<MetaEvent>> m_events;
};

}  // namespace orvandel::model::meta
