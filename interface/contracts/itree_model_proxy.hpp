#pragma once

#include <map>
#include <memory>
#include <vector>

#include <giomm/cancellable.h>
#include <giomm/liststore.h>
#include <glibmm/refptr.h>

#include "interface/contracts/meta_item.hpp"

namespace Gtk {
class Widget;
}

namespace orvandel::model::meta {
class MetaObject;
class MetaSchema;
}  // namespace orvandel::model::meta

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::contracts {

// Shows a connection's objects as a lazily expanded tree: a widget builds a Gtk::TreeListModel
// over MetaItems and passes create_model_handler as its create function. Databases, schemas and
// (with get_has_column) tables are filled from the server the first time their children are asked
// for: on the connection's worker, while the node shows a placeholder item ("Loading..."); the rows
// arrive on the main loop. A failed fill shows an error box and leaves the node empty and unfilled.
// An implementer that may go away while fills are under way gives a cancellable that it cancels
// then: the fills' callbacks reach it.
class ITreeModelProxy {
public:
  using Items = Glib::RefPtr<Gio::ListStore<MetaItem>>;

  virtual ~ITreeModelProxy() = default;

  // Appends the classifier nodes of the schema ("Tables", "Views", and by provider and
  // get_has_additional "Materialized views", "Events", "Functions", "Procedures").
  virtual void build_classifier(const Items& list, const orvandel::model::meta::MetaSchema& schema);
  // The children of `item` (a MetaItem or a Gtk::TreeListRow of one), null for a leaf.
  virtual Glib::RefPtr<Gio::ListModel> create_model_handler(const Glib::RefPtr<Glib::ObjectBase>& item);

  virtual bool get_has_additional() const = 0;
  virtual bool get_has_classifier() const = 0;
  virtual bool get_has_column() const = 0;
  virtual bool get_is_repository() const = 0;
  virtual std::shared_ptr<vossa::contracts::database::IConnection> get_connection() const = 0;
  // Cancelled when the implementer closes; fills that end later change nothing it shows.
  virtual Glib::RefPtr<Gio::Cancellable> get_load_cancellable() const { return {}; }
  // Where a fill error is shown.
  virtual Gtk::Widget* get_error_parent() { return nullptr; }

  // The children a filled object shows (classifier nodes, schemas, tables and views, columns).
  std::vector<Glib::RefPtr<MetaItem>> children_of(const std::shared_ptr<orvandel::model::meta::MetaObject>& object);

protected:
  // Forgets the fills under way (whose callbacks a cancelled cancellable stops): call when the tree
  // is replaced.
  void forget_fills() { m_pending.clear(); }

private:
  // Objects being filled on the worker and the lists waiting for their children: the worker owns
  // such an object until its fill returns, so the main loop never reads it meanwhile.
  std::map<std::shared_ptr<orvandel::model::meta::MetaObject>, std::vector<Items>> m_pending;

  void start_fill(const std::shared_ptr<orvandel::model::meta::MetaObject>& object, const Items& target);
};

}  // namespace orvandel::interface::contracts
