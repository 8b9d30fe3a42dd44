/*
 * Shows a call tip for the routine call being typed, as a GtkSourceView hover provider. A small
 * GObject bridge implements the interface and forwards to the C++ owner, which finds the signature
 * through the connection's DataHost and formats it into a label. The signature is kept in the
 * owner between the lookup and the formatting, so the lookup has to run first.
 */
#include "interface/intellisense/reference_provider.hpp"

#include <gtksourceview/gtksource.h>

#include "interface/helpers/signal_guard.hpp"
#include "interface/intellisense/call_tip.hpp"
#include "interface/intellisense/data_host.hpp"
#include "interface/intellisense/data_host_manager.hpp"

// The owner pointer holds no reference; the provider's constructor sets it and its destructor
// clears it.
struct OrvandelHoverBridge {
  GObject parent_instance;
  orvandel::interface::intellisense::ReferenceProvider* owner;
};

struct OrvandelHoverBridgeClass {
  GObjectClass parent_class;
};

namespace {

// Reports success even when the owner or the buffer is missing, in which case nothing is added to
// the display.
gboolean hover_populate(GtkSourceHoverProvider* self, GtkSourceHoverContext* context, GtkSourceHoverDisplay* display,
                        GError**) {
  auto* owner = reinterpret_cast<OrvandelHoverBridge*>(self)->owner;
  GtkSourceBuffer* buffer = gtk_source_hover_context_get_buffer(context);
  // The new label has a floating reference, which the display takes over when it is appended.
  if (owner && buffer) gtk_source_hover_display_append(display, owner->create_label(GTK_TEXT_BUFFER(buffer)));
  return TRUE;
}

void orvandel_hover_bridge_iface_init(GtkSourceHoverProviderInterface* iface) {
  iface->populate = orvandel::interface::helpers::SignalGuard::callback<hover_populate>();
}

}  // namespace

G_DEFINE_TYPE_WITH_CODE(OrvandelHoverBridge, orvandel_hover_bridge, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(GTK_SOURCE_TYPE_HOVER_PROVIDER, orvandel_hover_bridge_iface_init))

static void orvandel_hover_bridge_init(OrvandelHoverBridge* self) { self->owner = nullptr; }

static void orvandel_hover_bridge_class_init(OrvandelHoverBridgeClass*) {}

namespace orvandel::interface::intellisense {

ReferenceProvider::ReferenceProvider()
    : m_gobj(GTK_SOURCE_HOVER_PROVIDER(g_object_new(orvandel_hover_bridge_get_type(), nullptr))) {
  reinterpret_cast<OrvandelHoverBridge*>(m_gobj)->owner = this;
}

ReferenceProvider::~ReferenceProvider() {
  // GtkSourceView may hold its own reference to the bridge beyond this point. Clearing the owner
  // first lets a later populate call find null instead of a destroyed provider.
  reinterpret_cast<OrvandelHoverBridge*>(m_gobj)->owner = nullptr;
  g_object_unref(m_gobj);
}

void ReferenceProvider::initialize(const std::string& uuid_conn) {
  // An empty id logs a GLib critical message and leaves the stored id and host as they were.
  g_return_if_fail(!uuid_conn.empty());
  m_uuid = uuid_conn;
  m_host = DataHostManager::get_singleton().get_datahost(uuid_conn);
}

std::string ReferenceProvider::analyze_and_get_signature(GtkTextBuffer* buffer) {
  // Cleared first, so that a missing host gives an empty signature and not the one from the
  // previous call.
  m_signature.clear();
  // The host may not have existed when initialize ran, so it is looked up again by id. The result
  // is not stored, which means the lookup repeats on each call until initialize finds a host.
  auto host = m_host ? m_host : DataHostManager::get_singleton().get_datahost(m_uuid);
  if (!host) return m_signature;
  const auto [schema, table, name] = CallTip::lookup_parts(CallTip::callee_word(CallTip::text_before_cursor(buffer)));
  host->get_member_signature(schema, table, name, m_signature);
  return m_signature;
}

// Reads the buffer anew for the arguments typed so far but takes the signature from the last
// analyze_and_get_signature call.
std::string ReferenceProvider::update_calltip_text(GtkTextBuffer* buffer) const {
  return CallTip::format(m_signature, CallTip::typed_arguments(CallTip::text_before_cursor(buffer)));
}

GtkWidget* ReferenceProvider::create_label(GtkTextBuffer* buffer) {
  // Must precede the formatting below, which reads the stored signature.
  analyze_and_get_signature(buffer);
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_widget_add_css_class(label, "calltip");
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_LEFT);
  gtk_label_set_use_markup(GTK_LABEL(label), TRUE);
  gtk_label_set_use_underline(GTK_LABEL(label), FALSE);
  gtk_label_set_xalign(GTK_LABEL(label), 0.05f);
  // The text is parsed as Pango markup, so what CallTip::format returns has to be valid markup.
  // GTK copies it, so the temporary string may end with this statement.
  gtk_label_set_markup(GTK_LABEL(label), update_calltip_text(buffer).c_str());
  return label;
}

}  // namespace orvandel::interface::intellisense
