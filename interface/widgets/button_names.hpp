#pragma once

#include <string>

typedef struct _GtkWidget GtkWidget;

namespace orvandel::interface::widgets {

// Names of buttons that show an icon alone. A screen reader reads a button by its accessible label;
// GTK 4.8 gives one only to a button whose text was set as its label, never from the widgets a
// button holds, so an icon button, or a toolbar button showing its icon alone, would be read by its
// type name.
class ButtonNames {
public:
  ButtonNames() = delete;

  // Makes `text` the accessible label of `button` (a button, menu button or split button) and, with
  // `tooltip`, its tooltip when it has none, so that a pointer resting on it says the same.
  static void name(GtkWidget* button, const std::string& text, bool tooltip = true);
  // What a button says of itself when nobody named it: its own label, else the text of a label
  // inside it (shown or not), else its tooltip; a button inside a menu or split button says what
  // that one says. Empty when it says nothing.
  static std::string text_of(GtkWidget* button);
  // Whether `widget` is one of the buttons named here.
  static bool is_button(GtkWidget* widget);
  // From now on every button realized in this process without a label of its own is named by what
  // it says of itself, again whenever that changes.
  static void install();
};

}  // namespace orvandel::interface::widgets
