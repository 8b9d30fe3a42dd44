/*
 * Turns named actions into calls on the clause view of the current page. Plain actions run a
 * member function of that view, while those with a string parameter carry a symbol, which is
 * looked up in its vocabulary and written to the view's target button as label and row data. The
 * view is asked for at each activation, so the group follows page changes without being rebuilt.
 */
#include "interface/builder/builder_actions.hpp"

#include <giomm/simpleaction.h>

#include "interface/builder/builder_view.hpp"
#include "interface/builder/expression_view.hpp"

namespace orvandel::interface::builder {

BuilderActions::BuilderActions(BuilderView& view) : m_view(view), m_group(Gio::SimpleActionGroup::create()) {
  add("move-up", &ExpressionView::move_rows_up);
  add("move-down", &ExpressionView::move_rows_down);
  add("toggle-distinct", &ExpressionView::toggle_distinct);
  add("insert-general", &ExpressionView::insert_general);
  add("insert-bracket", &ExpressionView::insert_bracket);
  add("remove-rows", &ExpressionView::remove_rows);
  add("remove-all", &ExpressionView::remove_rows_all);
  add("group-rows", &ExpressionView::group_rows);
  add("ungroup-rows", &ExpressionView::ungroup_rows);
  add_with_symbol("apply-inner", &BuilderActions::apply_inner);
  add_with_symbol("apply-join", &BuilderActions::apply_join);
  add_with_symbol("apply-method", &BuilderActions::apply_method);
}

void BuilderActions::add(const char* name, void (ExpressionView::*operation)()) {
  // The handler keeps a plain pointer to this object, which must therefore live as long as the
  // action can be activated.
  m_group->add_action(name, [this, operation] {
    if (auto* view = m_view.get_active()) (view->*operation)();
  });
}

void BuilderActions::add_with_symbol(const char* name, void (BuilderActions::*handler)(const std::string&)) {
  auto action = Gio::SimpleAction::create(name, Glib::VARIANT_TYPE_STRING);
  action->signal_activate().connect([this, handler](const Glib::VariantBase& parameter) {
    // An activation without a parameter, or with one of another type, ends here with a critical
    // log message, before the cast that relies on a string.
    g_return_if_fail(parameter.gobj() && parameter.is_of_type(Glib::VARIANT_TYPE_STRING));
    (this->*handler)(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get());
  });
  m_group->add_action(action);
}

void BuilderActions::apply_inner(const std::string& symbol) {
  apply(IOperations::OPERATIONS_SYMBOL, IOperations::operations_label(), symbol);
}

void BuilderActions::apply_join(const std::string& symbol) {
  apply(IOperations::JOINS_SYMBOL, IOperations::joins_label(), symbol);
}

void BuilderActions::apply_method(const std::string& symbol) {
  apply(IOperations::METHODS_SYMBOL, IOperations::methods_label(), symbol);
}

template <std::size_t N>
void BuilderActions::apply(const std::array<const char*, N>& symbols, const std::vector<std::string>& labels,
                           const std::string& symbol) {
  auto* view = m_view.get_active();
  if (!view) return;
  // The menus only ever send symbols of their own vocabulary; anything else changes nothing.
  const int index = IOperations::find_symbol(symbols, symbol);
  // The index found among the symbols also picks the label, so labels must have the same order as
  // symbols and be no shorter.
  if (index < 0) return;
  if (auto* target = view->get_target_button()) {
    RowData::set_label(*target, labels[static_cast<std::size_t>(index)]);
    RowData::set(*target, RowData::OPERATION, symbol);
  }
  // Reached without a target button too: only a missing view or an unknown symbol leaves the view
  // unmarked.
  view->make_dirty();
}

}  // namespace orvandel::interface::builder
