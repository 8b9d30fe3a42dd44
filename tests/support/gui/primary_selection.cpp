#include "tests/support/gui/primary_selection.hpp"

#include <gdk/gdk.h>

// Last: the X headers define macros that the C++ headers above must not see.
#include <X11/Xatom.h>
#include <gdk/x11/gdkx.h>

namespace orvandel::tests {

ForeignPrimarySelection::ForeignPrimarySelection() {
  GdkDisplay* ours = gdk_display_get_default();
  if (!ours || !GDK_IS_X11_DISPLAY(ours)) return;
  Display* display = XOpenDisplay(DisplayString(gdk_x11_display_get_xdisplay(ours)));
  if (!display) return;
  m_display = display;
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, XA_PRIMARY, window, CurrentTime);
  m_owned = XGetSelectionOwner(display, XA_PRIMARY) == window;
}

ForeignPrimarySelection::~ForeignPrimarySelection() {
  if (m_display) XCloseDisplay(static_cast<Display*>(m_display));
}

}  // namespace orvandel::tests
