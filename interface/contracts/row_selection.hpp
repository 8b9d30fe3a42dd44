#pragma once

#include <functional>
#include <vector>

#include <glibmm/refptr.h>

typedef struct _GListStore GListStore;

namespace Gtk {
class MultiSelection;
}

namespace orvandel::interface::contracts::detail {

// The selection steps shared by the list and table row actions; `move` takes the item at a position
// out and puts it back at another, `remove` takes one out.
std::vector<guint> selected_positions(const Glib::RefPtr<Gtk::MultiSelection>& model);
void select_only(const Glib::RefPtr<Gtk::MultiSelection>& model, const std::vector<guint>& positions);
void move_up(const Glib::RefPtr<Gtk::MultiSelection>& model, const std::function<void(guint, guint)>& move);
void move_down(const Glib::RefPtr<Gtk::MultiSelection>& model, const std::function<void(guint, guint)>& move);
// Takes the item of a list store at `from` out and puts it in at `to`.
void move_store_item(GListStore* store, guint from, guint to);
void select_inverse(const Glib::RefPtr<Gtk::MultiSelection>& model);
void refresh(const Glib::RefPtr<Gtk::MultiSelection>& model);

}  // namespace orvandel::interface::contracts::detail
