#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "marnel/meta/meta_object.hpp"

namespace orvandel::model::meta {

// An account: a user or a role, named user "@" host. Besides the attribute map it carries a
// password and a privilege map: "SERVER" holds entries of a privilege name, "=" and a flag; each
// object key ("TABLE:shop.orders", "DATABASE:shop.*") holds that object's privilege list; "OBJECT"
// lists the object keys, joined by ",".
class MetaRelation : public MetaObject {
  ORVANDEL_OBJECT_CLASS
public:
  ORVANDEL_PROPERTY(std::string, password)

public:
  AttributeMap& get_privileges() { return m_privileges; }
  const AttributeMap& get_privileges() const { return m_privileges; }
  std::optional<std::string> get_privilege(const std::string& key) const;
  void set_privilege(const std::string& key, const std::string& value);
  // Property form of the map: "KEY=VALUE" entries in key order.
  std::vector<std::string> get_privilege_entries() const;
  void set_privilege_entries(const std::vector<std::string>& entries);

protected:
  MetaRelation() = default;

private:
  AttributeMap m_privileges;
};

}  // namespace orvandel::model::meta
