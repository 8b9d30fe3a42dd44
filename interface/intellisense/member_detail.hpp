#pragma once

#include <cstdint>
#include <string>

#include <glibmm/object.h>
#include <glibmm/refptr.h>

#include "interface/intellisense/data_target.hpp"
#include "interface/intellisense/member_type.hpp"

namespace orvandel::interface::intellisense {

// One entry of a completion dictionary: a keyword, a built-in or stored routine, a database,
// schema, table, view or column. A GObject so that list models (the search view) can hold it; the
// dictionary and every list it hands out share the same object.
class MemberDetail : public Glib::Object {
public:
  static Glib::RefPtr<MemberDetail> create();
  static Glib::RefPtr<MemberDetail> create_with_args(DataTarget target, MemberType category, int index,
                                                     std::string database, std::string schema, std::string entity,
                                                     std::string name, std::string type_name, std::string signature,
                                                     std::string comment);

  DataTarget get_target() const { return m_target; }
  void set_target(DataTarget target) { m_target = target; }
  MemberType get_category() const { return m_category; }
  void set_category(MemberType category) { m_category = category; }
  int get_index() const { return m_index; }
  void set_index(int index) { m_index = index; }
  const std::string& get_database() const { return m_database; }
  void set_database(const std::string& database) { m_database = database; }
  const std::string& get_schema() const { return m_schema; }
  void set_schema(const std::string& schema) { m_schema = schema; }
  const std::string& get_entity() const { return m_entity; }
  void set_entity(const std::string& entity) { m_entity = entity; }
  const std::string& get_name() const { return m_name; }
  void set_name(const std::string& name) { m_name = name; }
  const std::string& get_type_name() const { return m_type_name; }
  void set_type_name(const std::string& type_name) { m_type_name = type_name; }
  const std::string& get_signature() const { return m_signature; }
  void set_signature(const std::string& signature) { m_signature = signature; }
  const std::string& get_comment() const { return m_comment; }
  void set_comment(const std::string& comment) { m_comment = comment; }

  // database "." schema "." entity "." name: the entry's key in the dictionary.
  std::string key() const;
  static std::string make_key(const std::string& database, const std::string& schema, const std::string& entity,
                              const std::string& name);

protected:
  MemberDetail();

private:
  DataTarget m_target{};
  MemberType m_category{};
  int m_index = 0;
  std::string m_database;
  std::string m_schema;
  std::string m_entity;
  std::string m_name;
  std::string m_type_name;
  std::string m_signature;
  std::string m_comment;
};

}  // namespace orvandel::interface::intellisense
