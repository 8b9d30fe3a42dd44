/*
 * Fills the home page with a database tile and a list of message rows drawn from the update
 * service's feed. A rebuild passes the feed through a filter by language and makes one row per
 * message, whose button leads to a confirmation dialog. A message's link is opened through
 * LinkOpener after a yes in that dialog. The row pointers kept between rebuilds serve to take the
 * old rows out of the group.
 */
#include "interface/workbench/home_view.hpp"
#include <gtkmm/button.h>

#include <algorithm>

#include <glibmm/i18n.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "interface/business/showcase.hpp"
#include "interface/business/subscribe_analytics.hpp"
#include "interface/business/subscribe_timeline.hpp"
#include "interface/business/subscribe_updater.hpp"
#include "interface/helpers/signal_guard.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/workbench/link_opener.hpp"
#include "interface/workbench/workbench.hpp"
#include "vossa/helpers/string_helper.hpp"

namespace orvandel::interface::workbench {

namespace {

// Folds ASCII letters only, so the user's locale has no influence. An empty prefix matches any
// text.
bool starts_with_ignoring_case(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && g_ascii_strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

}  // namespace

HomeView::HomeView(Workbench& window) : Gtk::Box(Gtk::Orientation::VERTICAL), m_window(window) {
  // The builder lives only as long as this constructor, so the widgets kept as pointers must sit
  // under root, which the append below keeps alive.
  auto builder = helpers::create_builder("/app/gtk/Workbench/home.ui");
  append(helpers::get_widget<Gtk::Box>(builder, "root"));
  helpers::get_widget<Gtk::Box>(builder, "root").set_vexpand(true);
  m_header = &helpers::get_widget<Gtk::Widget>(builder, "header");
  m_flow_box_database = &helpers::get_widget<Gtk::FlowBox>(builder, "flow_box_database");
  m_prefer_group_message =
      ADW_PREFERENCES_GROUP(helpers::get_widget<Gtk::Widget>(builder, "prefer_group_message").gobj());

  auto* tile = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("orvandel-server-mysql");
  icon->set_pixel_size(96);
  tile->append(*icon);
  auto* label = Gtk::make_managed<Gtk::Label>("MySQL");
  label->set_xalign(0.5);
  label->set_hexpand(true);
  tile->append(*label);
  auto click = Gtk::GestureClick::create();
  click->set_button(GDK_BUTTON_PRIMARY);
  // The press count runs 1, 2, 3 within a series of quick clicks, so testing for exactly 2 acts
  // once, on the double click.
  click->signal_pressed().connect([this](int presses, double, double) {
    if (presses == 2) activate_action("app.website", Glib::Variant<Glib::ustring>::create("MySQL"));
  });
  tile->add_controller(click);
  m_flow_box_database->append(*tile);
  m_flow_box_database->set_focus_on_click(true);
}

HomeView::~HomeView() = default;

// The stable sort leaves messages with equal start times, and those with none, in feed order:
// starts of 3, none, 5 become 5, 3, none. The result shares its messages with the caller's list.
HomeView::Messages HomeView::select_messages(Messages& broadcasts, const std::vector<std::string>& languages) {
  // Items without a start time go last.
  std::stable_sort(broadcasts.begin(), broadcasts.end(), [](const auto& a, const auto& b) {
    if (!a->start || !b->start) return static_cast<bool>(a->start) && !b->start;
    return a->start.compare(b->start) > 0;
  });
  Messages shown;
  for (const auto& item : broadcasts) {
    // The language name must begin with the message's locale, not the other way round: locale "de"
    // suits the name "de_AT", but locale "de_AT" does not suit the name "de". An empty locale
    // suits any name.
    bool matches = std::any_of(languages.begin(), languages.end(),
                               [&](const std::string& name) { return starts_with_ignoring_case(name, item->locale); });
    if (matches) shown.push_back(item);
  }
  if (shown.empty())
    for (const auto& item : broadcasts)
      if (g_ascii_strcasecmp(item->locale.c_str(), "en") == 0) shown.push_back(item);
  return shown;
}

void HomeView::update_message_box() {
  // The group holds the rows once they are added, so m_rows has plain pointers and must be emptied
  // together with the group; a stale entry would be removed a second time on the next rebuild.
  for (auto* row : m_rows) adw_preferences_group_remove(m_prefer_group_message, row);
  m_rows.clear();
  std::vector<std::string> languages;
  for (const gchar* const* name = g_get_language_names(); name && *name; ++name) languages.emplace_back(*name);
  auto timeline = business::SubscribeUpdater::get_singleton().get_timeline();
  for (const auto& item : select_messages(timeline->get_broadcasts(), languages)) {
    GtkWidget* row = build_message_widget(item);
    adw_preferences_group_add(m_prefer_group_message, row);
    m_rows.push_back(row);
  }
}

GtkWidget* HomeView::build_message_widget(const std::shared_ptr<business::Showcase>& item) {
  GtkWidget* row = adw_action_row_new();
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), item->title.c_str());
  adw_preferences_row_set_use_markup(ADW_PREFERENCES_ROW(row), FALSE);
  adw_preferences_row_set_title_selectable(ADW_PREFERENCES_ROW(row), TRUE);
  gtk_widget_set_tooltip_text(row, item->tooltip.c_str());
  std::string when = item->start ? item->start.format("%Y-%m-%d %H:%M:%S").raw() : std::string();
  // The first line is the start time, blank if there is none, and the second the content or, if
  // that is empty, the tooltip. The limit of two lines below fits this.
  std::string subtitle = when + "\n" + (item->content.empty() ? item->tooltip : item->content);
  adw_action_row_set_subtitle(ADW_ACTION_ROW(row), subtitle.c_str());
  adw_action_row_set_subtitle_lines(ADW_ACTION_ROW(row), 2);
  if (item->action == "hyperlink") adw_action_row_set_icon_name(ADW_ACTION_ROW(row), "start-here-symbolic");
  else if (item->action == "dialog") adw_action_row_set_icon_name(ADW_ACTION_ROW(row), "dialog-information-symbolic");

  auto* button = Gtk::make_managed<Gtk::Button>(_("View detail"));
  button->set_halign(Gtk::Align::END);
  button->set_valign(Gtk::Align::CENTER);
  button->add_css_class("list-button");
  // The handler's copy of the shared pointer keeps the message alive as long as the button, even
  // if the feed drops it.
  button->signal_clicked().connect([this, item] { view_message(item); });
  adw_action_row_add_suffix(ADW_ACTION_ROW(row), GTK_WIDGET(button->gobj()));
  adw_action_row_set_activatable_widget(ADW_ACTION_ROW(row), GTK_WIDGET(button->gobj()));
  return row;
}

void HomeView::view_message(const std::shared_ptr<business::Showcase>& item) {
  if (item->action != "hyperlink" && item->action != "dialog") return;
  // A message opens only an https address, and only after the user agreed.
  std::string target = LinkOpener::is_openable(item->target) && starts_with_ignoring_case(item->target, "https:")
                           ? item->target
                           : std::string();
  std::string body = item->action == "dialog" ? item->content : std::string();
  // A dialog message shows its content and then the question about its link, if it has one; a
  // hyperlink message shows the question alone. An http or mailto target was emptied above, so it
  // adds no question.
  if (!target.empty()) {
    if (!body.empty()) body += "\n\n";
    body += Glib::ustring::compose(_("Open %1 in your browser?"), target);
  }
  GtkWidget* dialog = adw_message_dialog_new(GTK_WINDOW(m_window.gobj()), item->title.c_str(), body.c_str());
  adw_message_dialog_add_responses(ADW_MESSAGE_DIALOG(dialog), "no", _("_No"), "yes", _("_Yes"), nullptr);
  adw_message_dialog_set_default_response(ADW_MESSAGE_DIALOG(dialog), "yes");
  adw_message_dialog_set_close_response(ADW_MESSAGE_DIALOG(dialog), "no");
  // The dialog answers after this method has returned, so the handler gets its own copy of the
  // address, deleted by the closure's destroy callback.
  auto* data = new std::string(target);
  helpers::SignalGuard::connect(
      dialog, "response",
      [](AdwMessageDialog*, const char* response, gpointer target) {
        if (g_strcmp0(response, "yes") != 0) return;
        const auto& link = *static_cast<std::string*>(target);
        if (!link.empty()) LinkOpener::open(link);
        // Reported for each "yes", also when the message had no link to open.
        business::SubscribeAnalytics::report("app_message", "/message", "message");
      },
      data, +[](gpointer target, GClosure*) { delete static_cast<std::string*>(target); }, GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace orvandel::interface::workbench
