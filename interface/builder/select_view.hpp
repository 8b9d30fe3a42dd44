#pragma once

#include "interface/builder/item_list_view.hpp"

namespace orvandel::interface::builder {

// The SELECT page: one row per column or expression, each with its alias, and the DISTINCT flag.
class SelectView : public ItemListView {
public:
  SelectView();

  std::string expression() override;
  void build_expression_widgets(Gtk::Box& line, const Pick& pick) override;

protected:
  bool shows_typed_sql(const std::string& role) const override;
  bool aggregate_names() const override { return true; }
};

}  // namespace orvandel::interface::builder
