/*
 * Builds the tree node that groups objects and exposes its members as a child list. The factory
 * names the node, sets its kind and then filters the given list into the node's own one.
 */
#include "marnel/meta/meta_classify.hpp"

#include "marnel/meta/meta_support.hpp"

namespace orvandel::model::meta {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& MetaClassify::class_info() {
  static const ClassInfo info = ClassBuilder<MetaClassify, MetaObject>("OrvandelModelMetaMetaClassify")
                                    .property("kind", &MetaClassify::get_kind, &MetaClassify::set_kind)
                                    .container("children", &MetaClassify::m_children)
                                    .build();
  return info;
}

MetaClassify::MetaClassify() : m_kind(DbObject::CLASSIFIER) {}

std::shared_ptr<MetaClassify> MetaClassify::create_with_array(DbObject kind, const std::string& database,
                                                              const std::string& schema, const std::string& title,
                                                              const MetaList& members) {
  auto node = make_named<MetaClassify>(database, schema, title);
  node->m_kind = kind;
  // These two kinds switch the filter off. With FUNCTION, a list of a function, a null and a
  // procedure gives one child; with UNKNOWN it gives two, since nulls are dropped either way.
  bool any = kind == DbObject::CLASSIFIER || kind == DbObject::UNKNOWN;
  node->m_children.reserve(members.size());
  for (const auto& member : members)
    if (member && (any || member->character() == kind)) node->m_children.push_back(member);
  return node;
}

const std::vector<ChildList>& MetaClassify::child_lists() const {
  // Refers to the member, not to one node's list, so a single static table serves every instance.
  static const std::vector<ChildList> lists = {child_list("children", &MetaClassify::m_children)};
  return lists;
}

}  // namespace orvandel::model::meta
