/*
 * Lists a layout's favourite and recent views in two foldable sections with a shared search. Each
 * list is a chain: a store feeds a filter model, which feeds a selection, which feeds a list view.
 * The stores are copies that do not follow the layout, so refresh must run after a change to it.
 * Activating a row or choosing Open ends in open, which calls the opener given to initialize.
 */
#include "interface/panes/favorite_pane.hpp"

#include <glibmm/i18n.h>
#include <gtkmm/box.h>
#include <gtkmm/expander.h>
#include <gtkmm/expression.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringfilter.h>

#include "interface/helpers/app_icons.hpp"
#include "interface/helpers/popover_parent.hpp"
#include "interface/setting/layout_setting.hpp"
#include "interface/setting/work_view.hpp"

namespace orvandel::interface::panes {

namespace {
// An item of another type, or a null one, gives an empty title instead of failing.
Glib::ustring title_of(const Glib::RefPtr<Glib::ObjectBase>& item) {
  auto view = std::dynamic_pointer_cast<WorkViewItem>(item);
  return view ? Glib::ustring(view->get_view()->get_title()) : Glib::ustring();
}
}  // namespace

FavoritePane::FavoritePane() : Glib::ObjectBase("OrvandelFavoritePane") {
  set_size_request(260, 200);
  auto* root = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
  bar->add_css_class("slimbar");
  bar->add_css_class("border-bottom");
  m_search = Gtk::make_managed<Gtk::SearchEntry>();
  m_search->set_hexpand(true);
  g_object_set(m_search->gobj(), "placeholder-text", _("Search view"), nullptr);
  bar->append(*m_search);
  root->append(*bar);

  // One filter on the title serves both lists, so typing filters them at once.
  auto filter = Gtk::StringFilter::create(Gtk::ClosureExpression<Glib::ustring>::create(&title_of));
  filter->set_ignore_case(true);
  filter->set_match_mode(Gtk::StringFilter::MatchMode::SUBSTRING);
  // The search entry emits this signal after a short pause in typing, so a quick run of keys
  // filters once. The handler keeps its own reference to the filter.
  m_search->signal_search_changed().connect([this, filter] { filter->set_search(m_search->get_text()); });

  // Built from the source outwards, as each model takes the one before it. Selected positions
  // therefore count filtered rows, not store rows, which is why the code asks for the selected
  // item and not its index.
  m_favorites = Gio::ListStore<WorkViewItem>::create();
  m_recents = Gio::ListStore<WorkViewItem>::create();
  m_filter_model_favorites = Gtk::FilterListModel::create(m_favorites, filter);
  m_filter_model_recents = Gtk::FilterListModel::create(m_recents, filter);
  m_selection_favorites = Gtk::SingleSelection::create(m_filter_model_favorites);
  m_selection_recents = Gtk::SingleSelection::create(m_filter_model_recents);
  // By default a single selection picks an item by itself. Turning that off keeps Delete from
  // acting on a favourite the user never chose.
  for (auto* selection : {&m_selection_favorites, &m_selection_recents}) {
    (*selection)->set_autoselect(false);
    (*selection)->set_can_unselect(true);
  }

  // Builds one titled, expanded section and returns its list view. It captures locals by
  // reference, so it may be used only within the constructor.
  auto add_section = [&](const char* title, const char* icon, const char* tooltip,
                         const Glib::RefPtr<Gtk::SingleSelection>& selection) {
    auto* expander = Gtk::make_managed<Gtk::Expander>();
    auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    heading->append(*helpers::icon_image(icon));
    auto* label = Gtk::make_managed<Gtk::Label>(title);
    label->add_css_class("heading");
    label->add_css_class("h4");
    heading->append(*label);
    expander->set_label_widget(*heading);
    expander->set_tooltip_text(tooltip);
    expander->set_expanded(true);
    expander->set_vexpand(true);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_vexpand(true);
    auto* list = make_list(selection);
    scroller->set_child(*list);
    expander->set_child(*scroller);
    root->append(*expander);
    return list;
  };
  // This list is kept because the context menu and its gesture are attached to it below; it must
  // exist before they are.
  m_listview_favorites =
      add_section(_("Favorites"), "orvandel-feature-favorite",
                  _("Click the top label to expand or fold the favorite items"), m_selection_favorites);
  add_section(_("Recents"), "orvandel-feature-recent", _("Click the top label to expand or fold the recent items"),
              m_selection_recents);
  set_child(*root);

  m_actions = Gio::SimpleActionGroup::create();
  m_actions->add_action("open", [this] {
    if (auto view = selected(m_selection_favorites)) open(view);
  });
  m_actions->add_action("delete", [this] {
    // The shared pointer keeps the view alive while the layout drops it and the lists are
    // refilled.
    auto view = selected(m_selection_favorites);
    // The actions exist from construction, but there is no layout until initialize supplies one.
    if (!view || !m_layout) return;
    m_layout->unfavor(view);
    refresh();
  });
  m_actions->add_action("clear", [this] {
    if (!m_layout) return;
    m_layout->clear();
    refresh();
  });
  // The prefix "favorite" must match the names in the menu below, such as "favorite.open".
  insert_action_group("favorite", m_actions);

  auto menu = Gio::Menu::create();
  menu->append(_("Open"), "favorite.open");
  // A section of its own sets the removing commands apart from Open.
  auto section = Gio::Menu::create();
  section->append(_("Delete"), "favorite.delete");
  section->append(_("Clear all"), "favorite.clear");
  menu->append_section(section);
  m_popover_favorites = Gtk::make_managed<Gtk::PopoverMenu>(menu);
  m_popover_favorites->set_has_arrow(false);
  m_popover_favorites->set_autohide(true);
  helpers::attach_popover(GTK_WIDGET(m_popover_favorites->gobj()), GTK_WIDGET(m_listview_favorites->gobj()));
  auto click = Gtk::GestureClick::create();
  click->set_button(GDK_BUTTON_SECONDARY);
  click->signal_pressed().connect([this](int, double x, double y) {
    // The gesture sits on the list view, so x and y are in that widget's coordinates. The empty
    // rectangle makes the menu point at the click itself.
    m_popover_favorites->set_pointing_to(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 0, 0));
    m_popover_favorites->popup();
  });
  m_listview_favorites->add_controller(click);
}

FavoritePane::~FavoritePane() = default;

// Rows are made in two stages. Setup builds the empty widgets of a row; bind fills them each time
// the row is given an item, so a few rows can be reused while scrolling a long list.
Gtk::ListView* FavoritePane::make_list(const Glib::RefPtr<Gtk::SingleSelection>& selection) {
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    auto* icon = helpers::icon_image("orvandel-object-favorite");
    icon->set_icon_size(Gtk::IconSize::LARGE);
    box->append(*icon);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_hexpand(true);
    title->set_xalign(0);
    line->append(*title);
    // This unnamed label receives the schema; bind finds it as the last child of the line.
    line->append(*Gtk::make_managed<Gtk::Label>());
    text->append(*line);
    auto* when = Gtk::make_managed<Gtk::Label>();
    when->set_wrap(true);
    when->set_xalign(0);
    when->add_css_class("dim-label");
    text->append(*when);
    box->append(*text);
    item->set_child(*box);
  });
  factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto entry = std::dynamic_pointer_cast<WorkViewItem>(item->get_item());
    auto* box = dynamic_cast<Gtk::Box*>(item->get_child());
    if (!entry || !box) return;
    const auto& view = *entry->get_view();
    // Bind reaches the widgets by position: icon first and text box last; in the text box, the
    // line first and the time last. The casts below are used unchecked, so a change to the order
    // or types in setup must be repeated here.
    auto* icon = dynamic_cast<Gtk::Image*>(box->get_first_child());
    auto* text = dynamic_cast<Gtk::Box*>(box->get_last_child());
    auto* line = dynamic_cast<Gtk::Box*>(text->get_first_child());
    icon->set_from_icon_name(view.get_icon());
    dynamic_cast<Gtk::Label*>(line->get_first_child())->set_text(view.get_title());
    dynamic_cast<Gtk::Label*>(line->get_last_child())->set_text(view.get_schema());
    auto activated = view.get_activated();
    // The text is set even when the view has no time, because a reused row would otherwise keep
    // the time of its previous item.
    dynamic_cast<Gtk::Label*>(text->get_last_child())
        ->set_text(activated.gobj() ? activated.format("%Y-%m-%d %H:%M:%S") : Glib::ustring());
  });
  auto* list = Gtk::make_managed<Gtk::ListView>(selection, factory);
  // A single click only selects, which lets the user pick a favourite for the menu without opening
  // it; a double click or Enter activates.
  list->set_single_click_activate(false);
  list->set_enable_rubberband(false);
  list->add_css_class("rich-list");
  // The position argument is ignored, and the entry comes from the selection this list was built
  // on. That way one handler serves both favourites and recents.
  list->signal_activate().connect([this, selection](guint) {
    if (auto view = selected(selection)) open(view);
  });
  return list;
}

std::shared_ptr<setting::WorkView> FavoritePane::selected(const Glib::RefPtr<Gtk::SingleSelection>& selection) const {
  // With nothing selected the item is null, the cast stays null and the result is null, which
  // callers test for.
  auto item = std::dynamic_pointer_cast<WorkViewItem>(selection->get_selected_item());
  return item ? item->get_view() : nullptr;
}

void FavoritePane::initialize(std::shared_ptr<setting::LayoutSetting> layout, Opener open) {
  m_layout = std::move(layout);
  m_open = std::move(open);
  // Called last, since it reads the layout stored above. A null layout leaves the lists as they
  // were.
  refresh();
}

void FavoritePane::refresh() {
  if (!m_layout) return;
  auto fill = [](const Glib::RefPtr<Gio::ListStore<WorkViewItem>>& store, const setting::LayoutSetting::Views& views) {
    std::vector<Glib::RefPtr<WorkViewItem>> items;
    for (const auto& view : views)
      if (view) items.push_back(WorkViewItem::create(view));
    // One splice replaces the whole content, so the models above see a single change instead of
    // one for each row. Null views were left out: two views with a null between them give two
    // rows.
    store->splice(0, store->get_n_items(), items);
  };
  fill(m_recents, m_layout->get_recents());
  fill(m_favorites, m_layout->get_favorites());
}

void FavoritePane::open(const std::shared_ptr<setting::WorkView>& view) {
  // Calling an empty std::function would throw, so a pane without an opener ignores the request.
  if (m_open && view) m_open(view);
}

}  // namespace orvandel::interface::panes
