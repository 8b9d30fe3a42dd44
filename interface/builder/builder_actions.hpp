#pragma once

#include <array>
#include <string>
#include <vector>

#include <giomm/simpleactiongroup.h>
#include <glibmm/refptr.h>
#include <glibmm/variant.h>

namespace orvandel::interface::builder {

class BuilderView;
class ExpressionView;

// The commands of the query builder, the group "builder" that the builder view installs on itself:
// the clause views' context menus and their operator, join and method menus address it. Each
// command acts on the clause view that is active when it runs.
class BuilderActions {
public:
  explicit BuilderActions(BuilderView& view);

  const Glib::RefPtr<Gio::SimpleActionGroup>& get_group() const { return m_group; }

private:
  // An action that runs `operation` on the active clause view.
  void add(const char* name, void (ExpressionView::*operation)());
  void add_with_symbol(const char* name, void (BuilderActions::*handler)(const std::string&));

  void apply_inner(const std::string& symbol);
  void apply_join(const std::string& symbol);
  void apply_method(const std::string& symbol);
  // Relabels the target button of the active view with the label of `symbol`.
  template <std::size_t N>
  void apply(const std::array<const char*, N>& symbols, const std::vector<std::string>& labels,
             const std::string& symbol);

  BuilderView& m_view;
  Glib::RefPtr<Gio::SimpleActionGroup> m_group;
};

}  // namespace orvandel::interface::builder
