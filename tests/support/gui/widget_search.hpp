#pragma once

#include <string>

typedef struct _GtkWidget GtkWidget;

namespace orvandel::tests {

// The first GtkButton below `root` (depth first) whose label, or a label inside it, reads `label`
// (mnemonic underscores ignored); null when there is none.
GtkWidget* find_button(GtkWidget* root, const std::string& label);
// The first GtkButton below `root` (depth first, `root` included) that runs the action `action`
// ("index.save"); null when there is none.
GtkWidget* find_action_button(GtkWidget* root, const std::string& action);
// The first button or split button below `root` (depth first, `root` included) whose tooltip reads
// `tooltip`; null when there is none.
GtkWidget* find_tooltip_button(GtkWidget* root, const std::string& tooltip);
// The first GtkLabel below `root` (depth first, `root` included) whose shown text, markup parsed,
// contains `text`; null when there is none. A label whose markup failed to parse shows nothing.
GtkWidget* find_label(GtkWidget* root, const std::string& text);
// The first shown item of a popover menu below `root` (depth first) whose text reads `label`; null
// when there is none. A menu makes its items when it first opens.
GtkWidget* find_menu_item(GtkWidget* root, const std::string& label);
// The message box on show (an AdwMessageDialog; the last listed when there are several); null when
// there is none.
GtkWidget* shown_message_box();
// Emits "clicked" on a button at once, as a click does (gtk_widget_activate clicks a realised
// button only, after a short delay).
void click(GtkWidget* button);
// Activates the shortcut of `widget` triggered by `trigger` ("Escape", "Return"), or the action of
// its key groups bound to it, as a key press would; false when the widget has no such shortcut.
bool press_shortcut(GtkWidget* widget, const std::string& trigger);
// Routes a key press of `trigger` in `window` as GTK bubbles it, without the display: from the
// widget that has the keyboard focus up to the window, the first whose shortcuts or key groups take
// it runs its action. That widget, or null when none took the key.
GtkWidget* route_shortcut(GtkWidget* window, const std::string& trigger);
// Hands a press of `keyval` to the key controllers of `widget` itself, as a key press that reaches
// it would; true when one of them handled it.
bool press_key(GtkWidget* widget, unsigned keyval);

}  // namespace orvandel::tests
