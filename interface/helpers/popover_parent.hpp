#pragma once

#include <gtk/gtk.h>

#include "interface/helpers/signal_guard.hpp"

namespace orvandel::interface::helpers {

// Parents a popover to `owner` and unparents it when the owner is destroyed: GTK does not take
// the extra children of a widget away, and one left behind outlives its parent.
inline void attach_popover(GtkWidget* popover, GtkWidget* owner) {
  gtk_widget_set_parent(popover, owner);
  SignalGuard::connect_object(
      owner, "destroy",
      [](GtkWidget*, gpointer child) {
        if (gtk_widget_get_parent(GTK_WIDGET(child))) gtk_widget_unparent(GTK_WIDGET(child));
      },
      popover, GConnectFlags(0));
}

// Cancels `cancellable` when `widget` is destroyed, whenever its C++ object goes.
inline void cancel_on_destroy(GtkWidget* widget, GCancellable* cancellable) {
  SignalGuard::connect(
      widget, "destroy", [](GtkWidget*, gpointer data) { g_cancellable_cancel(G_CANCELLABLE(data)); },
      g_object_ref(cancellable), [](gpointer data, GClosure*) { g_object_unref(data); }, GConnectFlags(0));
}

}  // namespace orvandel::interface::helpers
