#pragma once

#include "interface/builder/expression_view.hpp"

namespace orvandel::interface::builder {

// A clause of one item per row (SELECT, GROUP BY, ORDER BY): its action box is a "+" alone, its
// rows have no connectors and no brackets.
class ItemListView : public ExpressionView {
public:
  Gtk::Widget* build_action_box() override { return build_add_box(); }
  bool build_join_widgets(Gtk::Box&) override { return false; }
  void show_context_menu(double x, double y) override { popup_context_menu(m_menu, x, y); }

protected:
  // `menu`: the view's context menu in the builder's menus.
  explicit ItemListView(const char* menu) : ExpressionView(NoRows{}), m_menu(menu) {}

private:
  const char* m_menu;
};

}  // namespace orvandel::interface::builder
