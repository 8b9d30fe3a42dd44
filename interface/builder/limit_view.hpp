#pragma once

#include "interface/builder/expression_view.hpp"

namespace Gtk {
class Entry;
}

namespace orvandel::interface::builder {

// The LIMIT page: two fixed rows, the offset and the count, each a text entry.
class LimitView : public ExpressionView {
public:
  LimitView();

  std::string expression() override;
  // Appends the offset and count rows, wherever it is asked to put a row.
  void create_empty_row(int index, int margin) override;
  Gtk::Widget* build_action_box() override { return nullptr; }

  // The entry of a role ("OFFSET" or "COUNT"), or null once its row is gone.
  Gtk::Entry* get_entry(const char* role) const;
};

}  // namespace orvandel::interface::builder
