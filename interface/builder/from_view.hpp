#pragma once

#include "interface/builder/entity_source.hpp"
#include "interface/builder/expression_view.hpp"

namespace orvandel::interface::builder {

// The FROM page: entity rows (a table or view and its alias), join rows between them (the join and
// its ON condition) and bracket rows. Its entity mapping feeds the column lists of the other pages.
class FromView : public ExpressionView {
public:
  FromView();

  std::string expression() override;
  void build_expression_widgets(Gtk::Box& line, const Pick& pick) override;
  // Inserts a join row after the row of `line`.
  bool build_join_widgets(Gtk::Box& line) override;
  void show_context_menu(double x, double y) override;
  void prepare_insert(Gtk::Widget& sender) override;
  void name_popup_create_handler(Gtk::Widget& sender) override;
  void value_popup_create_handler(Gtk::Widget& sender) override;
  void condition_popup_create_handler(Gtk::Widget& sender);

  // Each entity once, in the order of its rows, with its alias; a later row of the same entity
  // gives it its alias.
  EntityMapping get_entity_mapping() const;

protected:
  bool shows_typed_sql(const std::string& role) const override;
  bool typed_names_are_sql() const override { return true; }
};

}  // namespace orvandel::interface::builder
