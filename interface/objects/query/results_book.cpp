/*
 * Adds the message log to a results book as a page with an icon and a title on its tab, then sets
 * its toolbar to icons alone or icons with text, as the user's settings say.
 */
#include "interface/objects/query/results_book.hpp"

#include <glibmm/i18n.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/tab_ui_helper.hpp"
#include "interface/setting/general_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/widgets/color_text_view.hpp"
#include "interface/widgets/toolbar.hpp"

namespace orvandel::interface::objects {

void add_message_page(Gtk::Notebook& book, widgets::ColorTextView& message) {
  auto* tab = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
  tab->append(*Gtk::make_managed<Gtk::Image>(Glib::ustring("orvandel-feature-history")));
  tab->append(*Gtk::make_managed<Gtk::Label>(_("Message")));
  helpers::TabUIHelper::insert_page(book, message, *tab);
  book.get_page(message)->property_tab_expand() = true;
  // The settings are optional here: when fetching them throws, or they have no general section,
  // `minor` is false and the toolbar shows icons only; the page exists either way.
  std::shared_ptr<setting::UserSetting> settings;
  try {
    settings = helpers::ServiceHelper::setting();
  } catch (const std::exception&) {
  }
  const bool minor = settings && settings->get_general() && settings->get_general()->get_toolbar_minor_text();
  message.toolbar.set_style(minor ? widgets::ToolbarStyle::BOTH : widgets::ToolbarStyle::ICON);
}

}  // namespace orvandel::interface::objects
