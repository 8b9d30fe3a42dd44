#include "interface/intellisense/intelli_sense_completion.hpp"

#include <gtksourceview/gtksource.h>

#include "interface/intellisense/call_tip.hpp"
#include "interface/intellisense/data_host_manager.hpp"
#include "interface/intellisense/database_provider.hpp"
#include "interface/intellisense/intelli_sense_context.hpp"
#include "interface/intellisense/reference_provider.hpp"
#include "interface/intellisense/snippet_provider.hpp"

namespace orvandel::interface::intellisense {

namespace {

gboolean on_key_pressed(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer self) {
  return static_cast<IntelliSenseCompletion*>(self)->key_press_event_handler(keyval, state);
}

void on_focus_leave(GtkEventControllerFocus*, gpointer self) {
  static_cast<IntelliSenseCompletion*>(self)->focus_out_event_handler();
}

}  // namespace

IntelliSenseCompletion::IntelliSenseCompletion(GtkSourceView* view)
    : m_view(view),
      m_database(std::make_unique<DatabaseProvider>()),
      m_reference(std::make_unique<ReferenceProvider>()),
      m_snippet(std::make_unique<SnippetProvider>()),
      m_call_tip(std::make_unique<CallTip>(GTK_WIDGET(view))),
      m_context(std::make_unique<IntelliSenseContext>(GTK_TEXT_VIEW(view))) {
  gtk_source_view_set_enable_snippets(view, TRUE);
  GtkSourceCompletion* completion = gtk_source_view_get_completion(view);
  g_object_set(completion, "page-size", 24u, "show-icons", TRUE, "select-on-show", TRUE, "remember-info-visibility",
               TRUE, nullptr);
  // The key handler sees a key before the text view does.
  m_key = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(m_key, GTK_PHASE_CAPTURE);
  m_focus = gtk_event_controller_focus_new();
  gtk_widget_add_controller(GTK_WIDGET(view), m_key);
  gtk_widget_add_controller(GTK_WIDGET(view), m_focus);
}

IntelliSenseCompletion::~IntelliSenseCompletion() {
  disable();
  gtk_widget_remove_controller(GTK_WIDGET(m_view), m_key);
  gtk_widget_remove_controller(GTK_WIDGET(m_view), m_focus);
}

void IntelliSenseCompletion::initialize(const std::string& uuid_conn, const std::string& provider) {
  g_return_if_fail(!uuid_conn.empty());
  g_return_if_fail(!provider.empty());
  m_uuid = uuid_conn;
  m_reference->initialize(uuid_conn);
  m_database->initialize(uuid_conn);
  m_snippet->initialize(uuid_conn, provider);
}

void IntelliSenseCompletion::enable() {
  if (m_enabled) return;
  m_enabled = true;
  GtkSourceCompletion* completion = gtk_source_view_get_completion(m_view);
  gtk_source_completion_add_provider(completion, m_database->gobj());
  gtk_source_completion_add_provider(completion, m_snippet->gobj());
  m_focus_handler = g_signal_connect(m_focus, "leave", G_CALLBACK(on_focus_leave), this);
  m_key_handler = g_signal_connect(m_key, "key-pressed", G_CALLBACK(on_key_pressed), this);
}

void IntelliSenseCompletion::disable() {
  if (!m_enabled) return;
  m_enabled = false;
  g_signal_handler_disconnect(m_focus, m_focus_handler);
  g_signal_handler_disconnect(m_key, m_key_handler);
  GtkSourceCompletion* completion = gtk_source_view_get_completion(m_view);
  gtk_source_completion_remove_provider(completion, m_database->gobj());
  gtk_source_completion_remove_provider(completion, m_snippet->gobj());
}

void IntelliSenseCompletion::insert_text(const std::string& text, bool replace_selection) {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(m_view));
  gtk_text_buffer_begin_user_action(buffer);
  if (replace_selection) gtk_text_buffer_delete_selection(buffer, TRUE, TRUE);
  gtk_text_buffer_insert_interactive_at_cursor(buffer, text.data(), static_cast<int>(text.size()), TRUE);
  gtk_text_buffer_end_user_action(buffer);
  gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(m_view), gtk_text_buffer_get_insert(buffer));
}

void IntelliSenseCompletion::request_completion() { g_signal_emit_by_name(m_view, "show-completion"); }

bool IntelliSenseCompletion::key_press_event_handler(guint keyval, GdkModifierType state) {
  const auto modifiers = state & GDK_MODIFIER_MASK;
  const gunichar ch = gdk_keyval_to_unicode(keyval);
  const bool printable = ch != 0 && g_unichar_isprint(ch);
  char utf8[8] = {};
  if (printable) g_unichar_to_utf8(ch, utf8);

  if (modifiers == 0) {
    if (keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter) {
      // A word typed in full ("BEGIN") is what the user meant: Enter ends the line instead of
      // taking a longer proposal that starts with it.
      GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(m_view));
      const std::string word = CompletionProvider::get_proposal_word(buffer);
      if (m_database->offers(word) || m_snippet->offers(word))
        gtk_source_completion_hide(gtk_source_view_get_completion(m_view));
      return false;
    }
    if (keyval == GDK_KEY_Escape) {
      m_call_tip->hide_calltip();
      return false;
    }
    if (!printable) return false;
    if (ch == ',') {
      insert_text(utf8, true);
      m_call_tip->update_calltip();
      return true;
    }
    if (CompletionProvider::is_delimiter(ch, CompletionProvider::KEY_DELIMITERS)) {
      insert_text(utf8, false);
      // After a blank or a ";" the popup would offer every snippet, and the next Return would
      // insert one instead of a line break.
      m_snippet->set_quiet_empty(true);
      request_completion();
      return true;
    }
    m_snippet->set_quiet_empty(false);
    insert_text(utf8, true);
    request_completion();
    return true;
  }
  const bool shift = modifiers & GDK_SHIFT_MASK;
  const bool control = modifiers & GDK_CONTROL_MASK;
  if (control && !shift) return false;
  if (control && shift && keyval == GDK_KEY_space) {
    m_snippet->set_quiet_empty(false);
    request_completion();
    return true;
  }
  if (shift && ch == '(') {
    insert_text(utf8, true);
    m_call_tip->open_for_cursor(DataHostManager::get_singleton().get_datahost(m_uuid).get());
    return true;
  }
  if (shift && ch == ')') {
    insert_text(utf8, true);
    m_call_tip->hide_calltip();
    return true;
  }
  return false;
}

void IntelliSenseCompletion::hide() {
  m_call_tip->hide_calltip();
  gtk_source_completion_hide(gtk_source_view_get_completion(m_view));
}

// The popup is a surface of its own over the view: left open when the keyboard goes elsewhere (as
// it does to the results when a run ends) it would stay drawn, stale, over the page.
void IntelliSenseCompletion::focus_out_event_handler() { hide(); }

}  // namespace orvandel::interface::intellisense
