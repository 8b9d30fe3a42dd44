#pragma once

#include "interface/builder/item_list_view.hpp"

namespace orvandel::interface::builder {

// The ORDER BY page: a column or expression per row with its sort method.
class OrderView : public ItemListView {
public:
  OrderView();

  std::string expression() override;
  void build_expression_widgets(Gtk::Box& line, const Pick& pick) override;

protected:
  bool shows_typed_sql(const std::string& role) const override;
};

}  // namespace orvandel::interface::builder
