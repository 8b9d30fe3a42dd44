/*
 * Lists code snippets and narrows them by trigger text, database and category. The shared snippet
 * model feeds a filter model, then a single selection, then the list view, and the filter asks
 * `matches` about each item. A change in the search entry or in either combo row makes the filter
 * run again. Editing, deleting and creating go out as "snippet" actions, while dragging offers the
 * text of the selected snippet. Nothing is listed until `initialize` supplies the model.
 */
#include "interface/panes/snippet_pane.hpp"

#include <adwaita.h>

#include <array>

#include <gdkmm/contentprovider.h>
#include <giomm/menu.h>
#include <glibmm/i18n.h>
#include <gtkmm/box.h>
#include <gtkmm/dragsource.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>
#include <gtkmm/signallistitemfactory.h>

#include "interface/business/server_vendors.hpp"
#include "interface/helpers/action_helper.hpp"
#include "interface/helpers/popover_parent.hpp"
#include "interface/helpers/signal_guard.hpp"
#include "interface/helpers/ui_builder.hpp"

namespace orvandel::interface::panes {

namespace {
// Appended after a blank entry, so in the combo row "FLOW" has position 1 and "SCL" position 7.
constexpr std::array<const char*, 7> categories{"FLOW", "DQL", "DML", "DDL", "DCL", "TCL", "SCL"};

// Case-insensitive substring test; an empty needle matches everything.
bool has_text(const std::string& haystack, const std::string& needle) {
  if (needle.empty()) return true;
  // Both sides are case-folded as UTF-8 text, so "sel" is found in "SELECT" and letters outside
  // ASCII compare without case too.
  return Glib::ustring(haystack).casefold().find(Glib::ustring(needle).casefold()) != Glib::ustring::npos;
}

// No selection and the blank first entry both give an empty string, which `has_text` takes as no
// restriction.
std::string selected_text(GtkWidget* combo, const Glib::RefPtr<Gtk::StringList>& list) {
  guint position = adw_combo_row_get_selected(ADW_COMBO_ROW(combo));
  if (position == GTK_INVALID_LIST_POSITION || position >= list->get_n_items()) return {};
  return list->get_string(position);
}

// Compares exactly, case included, and stops at the first hit. A text that is not in the list
// leaves the selection as it was. A changed position raises "notify::selected", which filters the
// snippets again.
void select_text(GtkWidget* combo, const Glib::RefPtr<Gtk::StringList>& list, const std::string& text) {
  for (guint i = 0; i < list->get_n_items(); ++i)
    if (list->get_string(i).raw() == text) {
      adw_combo_row_set_selected(ADW_COMBO_ROW(combo), i);
      return;
    }
}
}  // namespace

// The order matters: the combo rows get their models before their signals are connected, and the
// filter exists before any handler that uses it.
SnippetPane::SnippetPane() : Glib::ObjectBase("OrvandelSnippetPane") {
  set_size_request(200, 200);
  auto builder = helpers::create_builder("/app/gtk/Panes/snippet.ui");
  // The builder goes away when the constructor ends. Making the root this pane's child keeps the
  // widgets alive that the raw member pointers refer to.
  set_child(helpers::get_widget<Gtk::Box>(builder, "root"));
  m_listview = &helpers::get_widget<Gtk::ListView>(builder, "listview");
  m_revealer = &helpers::get_widget<Gtk::Revealer>(builder, "revealer");
  m_entry_search = &helpers::get_widget<Gtk::SearchEntry>(builder, "entry_search");
  m_button_filter = &helpers::get_widget<Gtk::ToggleButton>(builder, "button_filter");
  m_combo_database = GTK_WIDGET(helpers::get_widget<Gtk::Widget>(builder, "combo_database").gobj());
  m_combo_category = GTK_WIDGET(helpers::get_widget<Gtk::Widget>(builder, "combo_category").gobj());

  // Position 0 is blank and means every database; "General" and the first supported vendor follow.
  m_databases = Gtk::StringList::create({"", "General", std::string(business::ServerVendors::ARRAY_SUPPORT[0])});
  m_categories = Gtk::StringList::create({""});
  for (const char* category : categories) m_categories->append(category);
  adw_combo_row_set_model(ADW_COMBO_ROW(m_combo_database), G_LIST_MODEL(m_databases->gobj()));
  adw_combo_row_set_model(ADW_COMBO_ROW(m_combo_category), G_LIST_MODEL(m_categories->gobj()));

  // GTK gets the pane as a plain pointer without a destroy function, so the filter must not run
  // once the pane is gone. The item's existing C++ wrapper is looked up without creating one; an
  // item that is not a `CodeUnit` is left out.
  m_filter = Glib::wrap(GTK_FILTER(gtk_custom_filter_new(
      helpers::SignalGuard::callback([](gpointer item, gpointer self) -> gboolean {
        auto* unit = dynamic_cast<intellisense::CodeUnit*>(Glib::ObjectBase::_get_current_wrapper(G_OBJECT(item)));
        return unit && static_cast<SnippetPane*>(self)->matches(*unit);
      }),
      this, nullptr)));
  m_filter_model = Gtk::FilterListModel::create(nullptr, m_filter);
  m_selection = Gtk::SingleSelection::create(m_filter_model);
  m_listview->set_model(m_selection);

  // `DIFFERENT` promises neither a stricter nor a looser filter, so GTK tests all items again.
  // That is needed because an edited search may both add and drop snippets.
  auto refilter = [this] { gtk_filter_changed(m_filter->gobj(), GTK_FILTER_CHANGE_DIFFERENT); };
  m_entry_search->signal_search_changed().connect(refilter);
  // Captures nothing and gets the pane through the data pointer, as a plain GObject signal
  // callback does.
  auto notify = [](GObject*, GParamSpec*, gpointer data) {
    gtk_filter_changed(static_cast<SnippetPane*>(data)->m_filter->gobj(), GTK_FILTER_CHANGE_DIFFERENT);
  };
  helpers::SignalGuard::connect(m_combo_database, "notify::selected", notify, this);
  helpers::SignalGuard::connect(m_combo_category, "notify::selected", notify, this);
  // This only shows or hides the filter rows. Values chosen in them keep filtering while they are
  // hidden.
  m_button_filter->signal_toggled().connect([this] { m_revealer->set_reveal_child(m_button_filter->get_active()); });

  auto factory = Gtk::SignalListItemFactory::create();
  // Each cell is an icon beside a column of texts: a line with the trigger and the category, and
  // the description below it. The bind handler walks this layout by first and last child, so a
  // change here must be made there too.
  factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("orvandel-object-snippet");
    icon->set_icon_size(Gtk::IconSize::LARGE);
    box->append(*icon);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
    texts->set_hexpand(true);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    auto* trigger = Gtk::make_managed<Gtk::Label>();
    trigger->set_hexpand(true);
    trigger->set_xalign(0);
    line->append(*trigger);
    line->append(*Gtk::make_managed<Gtk::Label>());
    texts->append(*line);
    auto* description = Gtk::make_managed<Gtk::Label>();
    description->set_xalign(0);
    description->set_wrap(true);
    description->add_css_class("dim-label");
    texts->append(*description);
    box->append(*texts);
    item->set_child(*box);
  });
  factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto unit = std::dynamic_pointer_cast<intellisense::CodeUnit>(item->get_item());
    auto* texts = dynamic_cast<Gtk::Box*>(item->get_child()->get_last_child());
    auto* line = texts->get_first_child();
    // Cells are reused, so a missing unit writes empty texts over those of the earlier row.
    dynamic_cast<Gtk::Label*>(line->get_first_child())->set_text(unit ? unit->get_trigger() : "");
    dynamic_cast<Gtk::Label*>(line->get_last_child())->set_text(unit ? unit->get_category() : "");
    dynamic_cast<Gtk::Label*>(texts->get_last_child())->set_text(unit ? unit->get_description() : "");
  });
  m_listview->set_factory(factory);
  // Activating a snippet does the same as the menu's "Edit" entry.
  m_listview->signal_activate().connect([](guint) { helpers::ActionHelper::activate_action("snippet", "update"); });

  auto menu = Gio::Menu::create();
  auto edit = Gio::Menu::create();
  edit->append(_("Edit"), "snippet.update");
  edit->append(_("Delete"), "snippet.delete");
  menu->append_section(edit);
  auto create = Gio::Menu::create();
  create->append(_("New"), "snippet.append");
  menu->append_section(create);
  m_pop_menu = Gtk::make_managed<Gtk::PopoverMenu>(menu);
  m_pop_menu->set_has_arrow(false);
  m_pop_menu->set_autohide(true);
  m_pop_menu->set_position(Gtk::PositionType::BOTTOM);
  helpers::attach_popover(GTK_WIDGET(m_pop_menu->gobj()), GTK_WIDGET(m_listview->gobj()));
  auto click = Gtk::GestureClick::create();
  click->set_button(GDK_BUTTON_SECONDARY);
  click->signal_pressed().connect([this](int, double x, double y) {
    m_pop_menu->set_pointing_to(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 0, 0));
    m_pop_menu->popup();
  });
  m_listview->add_controller(click);

  // A dropped snippet inserts its body, not its trigger.
  auto drag = Gtk::DragSource::create();
  // Returning no provider cancels the drag. The `false` at the end connects this ahead of the
  // signal's default handler, so that its answer comes first.
  drag->signal_prepare().connect(
      [this](double, double) -> Glib::RefPtr<Gdk::ContentProvider> {
        auto unit = get_selected();
        if (!unit) return {};
        Glib::Value<Glib::ustring> value;
        // A value must be given its type before it can hold anything.
        value.init(value.value_type());
        value.set(unit->get_text());
        return Gdk::ContentProvider::create(value);
      },
      false);
  m_listview->add_controller(drag);
}

SnippetPane::~SnippetPane() = default;

// Replaces the model under the filter; the search text and combo choices stay and apply to the new
// snippets.
void SnippetPane::initialize(const Glib::RefPtr<Gio::ListModel>& snippets) { m_filter_model->set_model(snippets); }

Glib::RefPtr<intellisense::CodeUnit> SnippetPane::get_selected() const {
  return std::dynamic_pointer_cast<intellisense::CodeUnit>(m_selection->get_selected_item());
}

void SnippetPane::select_database(const std::string& text) { select_text(m_combo_database, m_databases, text); }

void SnippetPane::select_category(const std::string& text) { select_text(m_combo_category, m_categories, text); }

// All three tests must hold. With "sel" typed, a blank database and category "DML", a snippet with
// trigger "Select" and category "DML" is kept whatever its database. A snippet without a database
// is dropped as soon as one is chosen.
bool SnippetPane::matches(const intellisense::CodeUnit& unit) const {
  return has_text(unit.get_trigger(), m_entry_search->get_text()) &&
         has_text(unit.get_database(), selected_text(m_combo_database, m_databases)) &&
         has_text(unit.get_category(), selected_text(m_combo_category, m_categories));
}

}  // namespace orvandel::interface::panes
