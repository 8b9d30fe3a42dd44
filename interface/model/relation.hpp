#pragma once

#include <memory>
#include <string>

#include "interface/model/line.hpp"

namespace orvandel::interface::model {

// A line between two entities that records which entities and fields it joins; both ends carry
// the zero-to-many crow's foot. The texts play no part in drawing or hit testing; the canvas finds
// the boxes by the entity names, so that the relation follows them.
class Relation : public Line {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<Relation> create() { return std::make_shared<Relation>(); }
  Relation();

  const std::string& get_schema() const { return m_schema; }
  void set_schema(const std::string& value) { update(m_schema, value, "schema"); }
  const std::string& get_field_source() const { return m_field_source; }
  void set_field_source(const std::string& value) { update(m_field_source, value, "field-source"); }
  const std::string& get_field_target() const { return m_field_target; }
  void set_field_target(const std::string& value) { update(m_field_target, value, "field-target"); }
  const std::string& get_entity_source() const { return m_entity_source; }
  void set_entity_source(const std::string& value) { update(m_entity_source, value, "entity-source"); }
  const std::string& get_entity_target() const { return m_entity_target; }
  void set_entity_target(const std::string& value) { update(m_entity_target, value, "entity-target"); }

  // Lays the relation between the boxes it joins: from the side of `from` that faces `to` to the
  // side of `to` that faces back, near their tops, or round the corner of a box that refers to
  // itself. Bends between the ends stay, except those of a self-reference.
  void route(const Node& from, const Node& to);

private:
  std::string m_schema;
  std::string m_field_source;
  std::string m_field_target;
  std::string m_entity_source;
  std::string m_entity_target;
};

}  // namespace orvandel::interface::model
