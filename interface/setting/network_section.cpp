/*
 * Ties the rows of the proxy page to the network settings and lets the proxy switch enable or
 * disable the detail rows.
 */
#include "interface/setting/network_section.hpp"

#include <adwaita.h>

#include "interface/setting/user_setting.hpp"
#include "marnel/setting/network_setting.hpp"

namespace orvandel::interface::setting {

NetworkSection::NetworkSection() : PreferencesSection("/app/gtk/Dialogs/Preferences/network.ui") {}

void NetworkSection::bind(UserSetting& settings) {
  auto& network = *settings.get_network();
  GtkWidget* proxy = bind_switch("switch_network_proxy", network, "proxy-using");
  GtkWidget* details[] = {bind_combo("combo_network_proxy_type", network, "proxy-type"),
                          bind_entry("entry_network_proxy_host", network, "proxy-host"),
                          bind_entry("entry_network_proxy_port", network, "proxy-port"),
                          bind_entry("entry_network_proxy_username", network, "proxy-username"),
                          bind_entry("entry_network_proxy_password", network, "proxy-password")};
  // Sync-create applies the switch's state to the rows at once; without it they would keep their
  // initial sensitivity until the switch is next flipped. The rows stay bound to the settings
  // either way.
  for (GtkWidget* row : details) g_object_bind_property(proxy, "active", row, "sensitive", G_BINDING_SYNC_CREATE);
}

}  // namespace orvandel::interface::setting
