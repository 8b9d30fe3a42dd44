#include "interface/intellisense/intelli_sense_completion.hpp"

#include <gtksourceview/gtksource.h>

#include "interface/helpers/signal_guard.hpp"
#include "interface/intellisense/call_tip.hpp"
#include "interface/intellisense/data_host_manager.hpp"
#include "interface/intellisense/database_provider.hpp"
#include "interface/intellisense/intelli_sense_context.hpp"
#include "interface/intellisense/proposal.hpp"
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

gboolean on_enter_pressed(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer self) {
  return static_cast<IntelliSenseCompletion*>(self)->enter_press_event_handler(keyval, state);
}

// The popup's list: the widget below it that tells which proposal of which context it highlights.
GObject* proposal_list(GtkWidget* widget) {
  GObjectClass* type = G_OBJECT_GET_CLASS(widget);
  GParamSpec* proposal = g_object_class_find_property(type, "proposal");
  if (proposal && g_type_is_a(proposal->value_type, GTK_SOURCE_TYPE_COMPLETION_PROPOSAL) &&
      g_object_class_find_property(type, "context"))
    return G_OBJECT(widget);
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
    if (GObject* list = proposal_list(child)) return list;
  return nullptr;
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
  // A parent's capture handlers run before any of the view's, whatever order those were added in.
  m_enter = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(m_enter, GTK_PHASE_CAPTURE);
  m_parent_handler = helpers::SignalGuard::connect_swapped(
      view, "notify::parent", [](IntelliSenseCompletion* self) { self->follow_parent(); }, this);
  follow_parent();
}

IntelliSenseCompletion::~IntelliSenseCompletion() {
  disable();
  g_signal_handler_disconnect(m_view, m_parent_handler);
  if (m_enter_host) {
    gtk_widget_remove_controller(m_enter_host, m_enter);
    g_object_remove_weak_pointer(G_OBJECT(m_enter_host), reinterpret_cast<gpointer*>(&m_enter_host));
  }
  g_object_unref(m_enter);
  gtk_widget_remove_controller(GTK_WIDGET(m_view), m_key);
  gtk_widget_remove_controller(GTK_WIDGET(m_view), m_focus);
}

void IntelliSenseCompletion::follow_parent() {
  GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(m_view));
  if (parent == m_enter_host) return;
  if (m_enter_host) {
    gtk_widget_remove_controller(m_enter_host, m_enter);
    g_object_remove_weak_pointer(G_OBJECT(m_enter_host), reinterpret_cast<gpointer*>(&m_enter_host));
  }
  m_enter_host = parent;
  if (!parent) return;
  g_object_add_weak_pointer(G_OBJECT(parent), reinterpret_cast<gpointer*>(&m_enter_host));
  // The parent takes a reference of its own; this one keeps the handler while it moves.
  gtk_widget_add_controller(parent, GTK_EVENT_CONTROLLER(g_object_ref(m_enter)));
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
  m_focus_handler = helpers::SignalGuard::connect<&on_focus_leave>(m_focus, "leave", this);
  m_key_handler = helpers::SignalGuard::connect<&on_key_pressed>(m_key, "key-pressed", this);
  m_enter_handler = helpers::SignalGuard::connect<&on_enter_pressed>(m_enter, "key-pressed", this);
}

void IntelliSenseCompletion::disable() {
  if (!m_enabled) return;
  m_enabled = false;
  g_signal_handler_disconnect(m_focus, m_focus_handler);
  g_signal_handler_disconnect(m_key, m_key_handler);
  g_signal_handler_disconnect(m_enter, m_enter_handler);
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

bool IntelliSenseCompletion::enter_press_event_handler(guint keyval, GdkModifierType state) {
  // Caps Lock or a held pointer button leave Enter what it is.
  const auto modifiers =
      state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SUPER_MASK | GDK_HYPER_MASK | GDK_META_MASK);
  if (modifiers != 0 || (keyval != GDK_KEY_Return && keyval != GDK_KEY_KP_Enter && keyval != GDK_KEY_ISO_Enter))
    return false;
  // The handler sits on the parent: only keys that go to the view are its business.
  GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(m_view));
  if (!root || gtk_root_get_focus(root) != GTK_WIDGET(m_view)) return false;
  // What Enter takes is what the popup highlights. The word typed in full is listed first: while
  // that row is still the highlighted one, taking it would put the same word back ("BEGIN"), so
  // the popup goes and Enter ends the line. A snippet of that name, or a row the user moved to,
  // is taken.
  const Highlight shown = highlighted();
  if (!shown.proposal || !shown.first) return false;
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(m_view));
  if (CompletionProvider::takes_word(shown.proposal, CompletionProvider::get_proposal_word(buffer)))
    gtk_source_completion_hide(gtk_source_view_get_completion(m_view));
  return false;
}

IntelliSenseCompletion::Highlight IntelliSenseCompletion::highlighted() const {
  Highlight shown;
  for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(m_view)); child && !shown.proposal;
       child = gtk_widget_get_next_sibling(child)) {
    GObject* list = GTK_IS_POPOVER(child) && gtk_widget_get_visible(child) ? proposal_list(child) : nullptr;
    if (!list) continue;
    GObject* proposal = nullptr;
    GObject* context = nullptr;
    g_object_get(list, "proposal", &proposal, "context", &context, nullptr);
    if (proposal && G_TYPE_CHECK_INSTANCE_TYPE(proposal, Proposal::get_type())) {
      shown.proposal = reinterpret_cast<OrvandelProposal*>(proposal);
      gpointer first = context && g_list_model_get_n_items(G_LIST_MODEL(context)) > 0
                           ? g_list_model_get_item(G_LIST_MODEL(context), 0)
                           : nullptr;
      shown.first = first == proposal;
      if (first) g_object_unref(first);
    }
    // The popup keeps both while it shows them.
    if (proposal) g_object_unref(proposal);
    if (context) g_object_unref(context);
  }
  return shown;
}

void IntelliSenseCompletion::hide() {
  m_call_tip->hide_calltip();
  gtk_source_completion_hide(gtk_source_view_get_completion(m_view));
}

// The popup is a surface of its own over the view: left open when the keyboard goes elsewhere (as
// it does to the results when a run ends) it would stay drawn, stale, over the page.
void IntelliSenseCompletion::focus_out_event_handler() { hide(); }

}  // namespace orvandel::interface::intellisense
