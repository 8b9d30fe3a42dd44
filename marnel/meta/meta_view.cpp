#include "marnel/meta/meta_view.hpp"

#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_support.hpp"

namespace orvandel::model::meta {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& MetaView::class_info() {
  static const ClassInfo info = ClassBuilder<MetaView, MetaObject>("OrvandelModelMetaMetaView")
                                    .property("definition", &MetaView::get_definition, &MetaView::set_definition)
                                    .container("columns", &MetaView::m_columns)
                                    .build();
  return info;
}

std::shared_ptr<MetaView> MetaView::create() { return std::make_shared<MetaView>(); }

std::shared_ptr<MetaView> MetaView::create_with_names(const std::string& database, const std::string& schema,
                                                      const std::string& name) {
  return make_named<MetaView>(database, schema, name);
}

const std::vector<ChildList>& MetaView::child_lists() const {
  static const std::vector<ChildList> lists = {child_list("columns", &MetaView::m_columns)};
  return lists;
}

}  // namespace orvandel::model::meta
