#pragma once

#include "interface/builder/expression_view.hpp"

namespace orvandel::interface::builder {

// The WHERE page: conditions of a column, an operator and a value, joined by AND or OR and grouped
// by brackets. Names are quoted and values are literals made for the connection; only the value of
// a "Customize" condition that the user typed goes in as written, and the row shows it. A typed
// name that is more than a name is the user's SQL; with no value chosen it is the whole condition.
//
// It also stands alone as a row-filter editor: initialize it with the FROM flag false, load the
// table's columns into its picker, and read `expression`.
class WhereView : public ExpressionView {
public:
  WhereView();

  std::string expression() override;
  void show_context_menu(double x, double y) override;

protected:
  WhereView(const char* menu, bool keep_last_line_feed, bool aggregate);

  bool aggregate_names() const override { return m_aggregate; }
  bool typed_names_are_sql() const override { return true; }

private:
  const char* m_menu;
  bool m_keep_last_line_feed;
  bool m_aggregate;
};

// The HAVING page: the WHERE page's conditions, whose names may be aggregates.
class HavingView : public WhereView {
public:
  HavingView();
};

}  // namespace orvandel::interface::builder
