#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sigc++/signal.h>

#include "interface/contracts/itree_model_proxy.hpp"
#include "interface/helpers/foreign_widget.hpp"

namespace orvandel::interface::contracts {
class ObjectPicker;
}

namespace orvandel::interface::objects {

class PrivilegeStateList;

// "Add privileges": the server's databases (or one database's schemas) as a tree with a check box
// per object, down to the columns of tables, and the privileges with a state each. "Save" answers
// with every ticked object, also those inside groups folded again, each with the one state list
// chosen. The tree shows what the dialog answers as a tree-model proxy: routines, classifier
// groups and columns.
class PrivilegeDialog : public helpers::AdwWindowBase, public contracts::ITreeModelProxy {
public:
  using Connection = std::shared_ptr<vossa::contracts::database::IConnection>;

  PrivilegeDialog(const std::vector<std::string>& privileges, bool with_deny);
  ~PrivilegeDialog() override;

  // Lists the databases (empty `database`) or the schemas of `database`, read on the connection's
  // worker.
  void initialize(const Connection& connection, const std::string& database);
  // Object key ("TABLE:shop.orders", "COLUMN:shop.orders.note") to "NAME=LETTER,..." (the empty
  // text with no state chosen).
  std::map<std::string, std::string> selected_objects();

  sigc::signal<void()>& signal_response() { return m_signal_response; }
  PrivilegeStateList& get_rights() { return *m_rights; }
  contracts::ObjectPicker& get_picker() { return *m_picker; }

  bool get_has_additional() const override { return true; }
  bool get_has_classifier() const override { return true; }
  // Columns take privileges of their own.
  bool get_has_column() const override { return true; }
  bool get_is_repository() const override { return false; }
  Connection get_connection() const override;

private:
  PrivilegeStateList* m_rights;
  // Owned here rather than by the box: its destructor must run to let go of its own child.
  std::unique_ptr<contracts::ObjectPicker> m_picker;
  sigc::signal<void()> m_signal_response;
};

}  // namespace orvandel::interface::objects
