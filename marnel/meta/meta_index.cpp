/*
 * Describes an index by its table, its options and its column entries, makes its instances, and
 * clears the entries on reset so that an object can be loaded again.
 */
#include "marnel/meta/meta_index.hpp"

#include "marnel/meta/meta_support.hpp"

namespace orvandel::model::meta {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& MetaIndex::class_info() {
  using C = MetaIndex;
  // The columns getter has a const and a non-const overload, so const_getter has to pick one; the
  // other getters are passed as they are.
  static const ClassInfo info =
      ClassBuilder<C, MetaObject>("OrvandelModelMetaMetaIndex")
          .property("entity", &C::get_entity, &C::set_entity)
          .property("kind", &C::get_kind, &C::set_kind)
          .property("method", &C::get_method, &C::set_method)
          .property("key-block-size", &C::get_key_block_size, &C::set_key_block_size)
          .property("parser", &C::get_parser, &C::set_parser)
          .property("algorithm", &C::get_algorithm, &C::set_algorithm)
          .property("lock", &C::get_lock, &C::set_lock)
          .property("columns", const_getter<C, std::vector<std::string>>(&C::get_columns), &C::set_columns)
          .build();
  return info;
}

std::shared_ptr<MetaIndex> MetaIndex::create() { return std::make_shared<MetaIndex>(); }

std::shared_ptr<MetaIndex> MetaIndex::create_with_names(const std::string& database, const std::string& schema,
                                                        const std::string& entity, const std::string& name) {
  auto index = make_named<MetaIndex>(database, schema, name);
  index->m_entity = entity;
  return index;
}

// The base is reset first, then the list this class adds. Without the clear, loading a two-column
// index a second time would leave four entries. The other index properties are not touched by this
// override itself.
void MetaIndex::reset() {
  MetaObject::reset();
  m_columns.clear();
}

}  // namespace orvandel::model::meta
