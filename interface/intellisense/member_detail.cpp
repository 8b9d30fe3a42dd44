/*
 * Builds the GObject entries of the completion dictionary and derives the dotted key that
 * identifies each one. Both the instance method and callers holding only the name parts go through
 * the same key builder, so the two forms of a key cannot drift apart.
 */
#include "interface/intellisense/member_detail.hpp"

namespace orvandel::interface::intellisense {

// Passing a type name to Glib::ObjectBase makes glibmm register a GType for this class. As a
// virtual base, it has to be initialised here, by the most derived class.
MemberDetail::MemberDetail() : Glib::ObjectBase("OrvandelMemberDetail") {}

// The reference that the new object starts with is taken over by the RefPtr, not increased.
Glib::RefPtr<MemberDetail> MemberDetail::create() { return Glib::make_refptr_for_instance(new MemberDetail()); }

// Seven strings in a row share one type, so the compiler does not notice two swapped arguments.
// They are taken by value and moved into the members.
Glib::RefPtr<MemberDetail> MemberDetail::create_with_args(DataTarget target, MemberType category, int index,
                                                          std::string database, std::string schema, std::string entity,
                                                          std::string name, std::string type_name,
                                                          std::string signature, std::string comment) {
  auto member = create();
  member->m_target = target;
  member->m_category = category;
  member->m_index = index;
  member->m_database = std::move(database);
  member->m_schema = std::move(schema);
  member->m_entity = std::move(entity);
  member->m_name = std::move(name);
  member->m_type_name = std::move(type_name);
  member->m_signature = std::move(signature);
  member->m_comment = std::move(comment);
  return member;
}

// Empty parts keep their dots, so a key has at least three: a column id of orders gives
// "shop.shop.orders.id", and a database entry with only a name gives "...shop". The 3 in the
// reservation counts these dots.
std::string MemberDetail::make_key(const std::string& database, const std::string& schema, const std::string& entity,
                                   const std::string& name) {
  std::string key;
  key.reserve(database.size() + schema.size() + entity.size() + name.size() + 3);
  key.append(database).append(1, '.').append(schema).append(1, '.').append(entity).append(1, '.').append(name);
  return key;
}

// Computed from the current fields on each call, so setting the database, schema, entity or name
// changes the key.
std::string MemberDetail::key() const { return make_key(m_database, m_schema, m_entity, m_name); }

}  // namespace orvandel::interface::intellisense
