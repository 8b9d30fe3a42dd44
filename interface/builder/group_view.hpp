#pragma once

#include "interface/builder/item_list_view.hpp"

namespace orvandel::interface::builder {

// The GROUP BY page: one column or expression per row.
class GroupView : public ItemListView {
public:
  GroupView();

  std::string expression() override;
  void build_expression_widgets(Gtk::Box& line, const Pick& pick) override;

protected:
  bool shows_typed_sql(const std::string& role) const override;
};

}  // namespace orvandel::interface::builder
