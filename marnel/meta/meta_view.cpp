/*
 * Registers a view's definition and columns, builds views, and sorts a set of them so that a view
 * follows those it selects from. The sort is a depth-first walk over the definition texts.
 */
#include "marnel/meta/meta_view.hpp"

#include <functional>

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
                                                      const std::string& name, const MetaBatch* batch) {
  return make_named<MetaView>(database, schema, name, batch);
}

std::vector<std::shared_ptr<MetaView>> MetaView::in_dependency_order(
    const std::vector<std::shared_ptr<MetaView>>& views) {
  // Quoting keeps `a` from matching inside `ab`; a back-quote within a name is doubled, so a`b is
  // searched as `a``b`.
  auto quoted = [](const std::string& name) {
    std::string text = "`";
    for (char c : name) text += c == '`' ? std::string("``") : std::string(1, c);
    return text + "`";
  };
  // 0 is untouched, 1 is waiting for its dependencies, 2 is placed.
  std::vector<int> state(views.size(), 0);
  std::vector<std::shared_ptr<MetaView>> ordered;
  std::function<void(std::size_t)> place = [&](std::size_t i) {
    // Stopping at state 1 as well as 2 is what ends the recursion on a cycle.
    if (state[i]) return;
    state[i] = 1;
    for (std::size_t j = 0; j < views.size(); ++j)
      if (j != i && views[i]->get_definition().find(quoted(views[j]->get_name())) != std::string::npos) place(j);
    state[i] = 2;
    // Appended only after its dependencies: for [b, a] with b naming `a`, placing b first places
    // a, which gives [a, b].
    ordered.push_back(views[i]);
  };
  for (std::size_t i = 0; i < views.size(); ++i) place(i);
  return ordered;
}

const std::vector<ChildList>& MetaView::child_lists() const {
  static const std::vector<ChildList> lists = {child_list("columns", &MetaView::m_columns)};
  return lists;
}

}  // namespace orvandel::model::meta
