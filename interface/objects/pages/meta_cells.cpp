#include "interface/objects/pages/meta_cells.hpp"

#include <algorithm>
#include <utility>

#include <giomm/cancellable.h>
#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/listboxrow.h>
#include <gtkmm/listitem.h>
#include <gtkmm/popover.h>
#include <gtkmm/root.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/stringobject.h>
#include <gtkmm/text.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

#include "interface/contracts/meta_item.hpp"
#include "marnel/meta/meta_object.hpp"

namespace orvandel::interface::objects {

namespace {

constexpr const char* LIST_ITEM = "ListItem";
constexpr const char* BINDING = "orvandel-cell-binding";
constexpr const char* CHOICES = "orvandel-cell-choices";
constexpr const char* SHOWING = "orvandel-cell-showing";
constexpr const char* OFFER = "orvandel-cell-offer";

struct Binding {
  std::vector<sigc::connection> connections;
  // Cancelled and replaced at every binding: a late refresh of an earlier binding finds it so.
  Glib::RefPtr<Gio::Cancellable> bound = Gio::Cancellable::create();
  void clear() {
    for (auto& connection : connections) connection.disconnect();
    connections.clear();
    bound->cancel();
    bound = Gio::Cancellable::create();
  }
  ~Binding() { clear(); }
};

Binding& binding_of(Gtk::Widget& widget) {
  auto* binding = static_cast<Binding*>(g_object_get_data(G_OBJECT(widget.gobj()), BINDING));
  if (!binding) {
    binding = new Binding;
    g_object_set_data_full(G_OBJECT(widget.gobj()), BINDING, binding,
                           [](gpointer p) { delete static_cast<Binding*>(p); });
  }
  return *binding;
}

// Sets the widget from the object without its handlers writing the value back.
void show_quietly(const MetaCells::CellRecipe& recipe, Gtk::Widget& widget, MetaCells::Object& object,
                  std::vector<sigc::connection>& connections) {
  for (auto& connection : connections) connection.block();
  recipe.show(widget, object);
  for (auto& connection : connections) connection.unblock();
}

}  // namespace

Glib::RefPtr<Gtk::ListItemFactory> MetaCells::make(CellRecipe recipe) {
  auto factory = Gtk::SignalListItemFactory::create();
  auto shared = std::make_shared<CellRecipe>(std::move(recipe));
  factory->signal_setup().connect([shared](const Glib::RefPtr<Gtk::ListItem>& item) {
    Gtk::Widget* widget = shared->text ? Gtk::make_managed<MetaCell>(shared) : shared->create();
    if (!shared->fill) widget->set_valign(Gtk::Align::CENTER);
    item->set_child(*widget);
  });
  factory->signal_bind().connect([shared](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* widget = item->get_child();
    if (!widget) return;
    auto* cell = dynamic_cast<MetaCell*>(widget);
    auto meta = std::dynamic_pointer_cast<contracts::MetaItem>(item->get_item());
    auto& binding = binding_of(*widget);
    binding.clear();
    if (cell) cell->unbind();
    g_object_set_data_full(G_OBJECT(widget->gobj()), LIST_ITEM, meta ? g_object_ref(meta->gobj()) : nullptr,
                           g_object_unref);
    if (!meta || !meta->get_object()) return;
    auto object = meta->get_object();
    if (cell) {
      cell->bind(object);
    } else {
      shared->show(*widget, *object);
      binding.connections = shared->connect(*widget, object);
    }
    if (shared->watch.empty()) return;
    auto* raw = &binding;
    binding.connections.push_back(
        object->signal_notify().connect([shared, widget, cell, raw, object](const std::string& name) {
          if (std::find(shared->watch.begin(), shared->watch.end(), name) == shared->watch.end()) return;
          // Shown once the change is over: a change made through this very cell is still under way.
          Glib::signal_idle().connect_once([shared, widget, cell, raw, object, bound = raw->bound] {
            if (bound->is_cancelled()) return;
            if (cell) {
              cell->refresh();
              return;
            }
            show_quietly(*shared, *widget, *object, raw->connections);
          });
        }));
  });
  factory->signal_unbind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* widget = item->get_child();
    if (!widget) return;
    binding_of(*widget).clear();
    if (auto* cell = dynamic_cast<MetaCell*>(widget)) cell->unbind();
  });
  return factory;
}

// ---- MetaCell ----------------------------------------------------------------------------------

namespace {

// Where an entry puts its text, so that the text stays in place when the entry comes.
constexpr int TEXT_MARGIN = 9;
constexpr int ICON_SIZE = 16;
constexpr int ICON_MARGIN = 8;
constexpr int CHECK_SIZE = 14;

void translate(GtkSnapshot* snapshot, float x, float y) {
  const graphene_point_t point = GRAPHENE_POINT_INIT(x, y);
  gtk_snapshot_translate(snapshot, &point);
}

// The height of an entry: a row keeps it whether its cells show text or entries.
int entry_height() {
  static const int height = [] {
    Gtk::Entry entry;
    int minimum = 0, natural = 0, ignored = 0;
    entry.measure(Gtk::Orientation::VERTICAL, -1, minimum, natural, ignored, ignored);
    return natural;
  }();
  return height;
}

}  // namespace

MetaCell::MetaCell(std::shared_ptr<const Recipe> recipe)
    : Glib::ObjectBase("OrvandelMetaCell"), m_recipe(std::move(recipe)) {
  set_focusable(true);
  set_hexpand(true);
  set_overflow(Gtk::Overflow::HIDDEN);
  if (m_recipe->check)
    gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, _("No"), -1);
  auto click = Gtk::GestureClick::create();
  click->set_button(GDK_BUTTON_PRIMARY);
  click->signal_pressed().connect([this, raw = click.get()](int, double x, double y) { pressed(*raw, x, y); });
  click->signal_released().connect([this](int, double, double) {
    if (!std::exchange(m_click_pending, false)) return;
    // Once GTK is done with the release.
    Glib::signal_idle().connect_once(sigc::track_obj(
        [this] {
          if (m_editing && m_editor && m_recipe->clicked) m_recipe->clicked(*m_editor);
        },
        *this));
  });
  click->signal_stopped().connect([this] { m_click_pending = false; });
  add_controller(click);
  // Before GTK lets go of the cell: it must have no children left by then.
  signal_destroy().connect([this] {
    m_focus_watch.disconnect();
    if (m_editor) m_editor->unparent();
    m_editor = nullptr;
  });
}

MetaCell::~MetaCell() {
  m_focus_watch.disconnect();
  if (m_editor) m_editor->unparent();
}

Gtk::SizeRequestMode MetaCell::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

void MetaCell::measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural,
                             int& minimum_baseline, int& natural_baseline) const {
  minimum_baseline = natural_baseline = -1;
  minimum = natural = 0;
  if (m_editor && m_editor->get_visible()) {
    int ignored = 0;
    m_editor->measure(orientation, for_size, minimum, natural, ignored, ignored);
  }
  if (orientation == Gtk::Orientation::VERTICAL) {
    natural = std::max({natural, m_recipe->check ? CHECK_SIZE : text_size().second, entry_height()});
    minimum = std::max(minimum, natural);
    return;
  }
  int width = m_recipe->check ? CHECK_SIZE : text_size().first + 2 * TEXT_MARGIN;
  if (m_recipe->icon) width += ICON_SIZE + ICON_MARGIN;
  natural = std::max(natural, width);
}

void MetaCell::size_allocate_vfunc(int width, int height, int baseline) {
  if (m_editor && m_editor->get_visible()) m_editor->size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
}

void MetaCell::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  if (m_editing) {
    snapshot_child(*m_editor, snapshot);
    return;
  }
  const int width = get_width(), height = get_height();
  const Gdk::RGBA color = get_style_context()->get_color();
  auto* raw = snapshot->gobj();
  if (m_recipe->check) {
    // A check box, ticked when the value is set.
    const float x = (width - CHECK_SIZE) / 2.0f, y = (height - CHECK_SIZE) / 2.0f;
    GskRoundedRect box;
    const graphene_rect_t bounds = GRAPHENE_RECT_INIT(x, y, CHECK_SIZE, CHECK_SIZE);
    gsk_rounded_rect_init_from_rect(&box, &bounds, 3);
    GdkRGBA edge = *color.gobj();
    edge.alpha *= 0.5f;
    const float widths[4] = {1, 1, 1, 1};
    const GdkRGBA edges[4] = {edge, edge, edge, edge};
    gtk_snapshot_append_border(raw, &box, widths, edges);
    if (!m_text.empty())
      snapshot_icon(raw, "object-select-symbolic", (width - ICON_SIZE) / 2.0f, (height - ICON_SIZE) / 2.0f, color);
    return;
  }
  int text_width = width - 2 * TEXT_MARGIN;
  if (m_recipe->icon) {
    text_width -= ICON_SIZE + ICON_MARGIN - TEXT_MARGIN;
    snapshot_icon(raw, m_recipe->icon, static_cast<float>(width - ICON_MARGIN - ICON_SIZE), (height - ICON_SIZE) / 2.0f,
                  color);
  }
  if (m_text.empty() || text_width <= 0) return;
  // Cut short only when it must be: each new width lays the text out anew.
  const auto [natural_width, text_height] = text_size();
  layout().set_width(natural_width > text_width ? text_width * PANGO_SCALE : -1);
  gtk_snapshot_save(raw);
  translate(raw, TEXT_MARGIN, (height - text_height) / 2.0f);
  snapshot->append_layout(m_layout, color);
  gtk_snapshot_restore(raw);
}

void MetaCell::snapshot_icon(GtkSnapshot* snapshot, const char* name, float x, float y, const Gdk::RGBA& color) {
  // A cell draws one icon only, a check mark or its recipe's.
  if (!m_icon)
    m_icon = Gtk::IconTheme::get_for_display(get_display())->lookup_icon(name, {}, ICON_SIZE, get_scale_factor());
  gtk_snapshot_save(snapshot);
  translate(snapshot, x, y);
  gtk_symbolic_paintable_snapshot_symbolic(GTK_SYMBOLIC_PAINTABLE(m_icon->gobj()), snapshot, ICON_SIZE, ICON_SIZE,
                                           color.gobj(), 1);
  gtk_snapshot_restore(snapshot);
}

bool MetaCell::grab_focus_vfunc() {
  // The keyboard moving into the cell (Tab) edits it.
  if (!m_editing && m_object) return begin_edit() != nullptr;
  return Gtk::Widget::grab_focus_vfunc();
}

bool MetaCell::on_icon(double x) const { return m_recipe->icon && x >= get_width() - ICON_MARGIN - ICON_SIZE - 4; }

void MetaCell::pressed(Gtk::GestureClick& gesture, double x, double) {
  // Claimed as an entry claims it: the row does not take the focus (its list page selects it). Also
  // while editing, for a press the editing widget left (on its frame, the second of a double
  // click): the row would give the keyboard to its first cell, and what is typed next to the name.
  gesture.set_state(Gtk::EventSequenceState::CLAIMED);
  // The editing widget takes its own clicks.
  if (m_editing) return;
  auto* editor = begin_edit();
  if (!editor) return;
  if (on_icon(x) && m_recipe->icon_pressed) m_recipe->icon_pressed(*editor);
  // A list opened by the press would be closed by its release, which lands outside it: a button's
  // press waits for its release.
  else if (m_recipe->clicked && gesture.get_current_event()) m_click_pending = true;
  else if (m_recipe->clicked) m_recipe->clicked(*editor);
}

Gtk::Widget* MetaCell::begin_edit() {
  if (!m_object) return nullptr;
  if (!m_editor) {
    m_editor = m_recipe->create();
    m_editor->set_parent(*this);
    // A dialog may write into an entry after its cell has gone back to text.
    if (auto* editable = dynamic_cast<Gtk::Editable*>(m_editor))
      editable->signal_changed().connect(
          [this] {
            if (!m_editing) refresh();
          },
          true);
  }
  if (!m_editing) {
    auto* item = g_object_get_data(G_OBJECT(gobj()), LIST_ITEM);
    g_object_set_data_full(G_OBJECT(m_editor->gobj()), LIST_ITEM, item ? g_object_ref(item) : nullptr, g_object_unref);
    show_quietly(*m_recipe, *m_editor, *m_object, m_connections);
    if (m_connections.empty()) m_connections = m_recipe->connect(*m_editor, m_object);
    m_editing = true;
    // The cell itself takes no focus while editing: Shift+Tab leaves for the previous cell.
    set_focusable(false);
    m_editor->show();
    queue_resize();
  }
  m_editor->grab_focus();
  if (!m_focus_watch.connected())
    if (auto* window = dynamic_cast<Gtk::Window*>(get_root()))
      m_focus_watch = window->property_focus_widget().signal_changed().connect([this] { focus_moved(); });
  return m_editor;
}

void MetaCell::end_edit() {
  m_focus_watch.disconnect();
  if (!m_editing) return;
  m_editing = false;
  m_editor->hide();
  set_focusable(true);
  refresh();
  queue_resize();
}

void MetaCell::focus_moved() {
  // Looked at once the focus has settled: a popover or a dialog of the editing widget keeps it.
  Glib::signal_idle().connect_once(sigc::track_obj(
      [this] {
        if (m_editing && !holds_focus()) end_edit();
      },
      *this));
}

bool MetaCell::holds_focus() const {
  auto* root = const_cast<MetaCell*>(this)->get_root();
  auto* focus = root ? root->get_focus() : nullptr;
  return focus && (focus == this || focus->is_ancestor(*const_cast<MetaCell*>(this)));
}

void MetaCell::bind(const MetaCells::ObjectPtr& object) {
  m_object = object;
  refresh();
}

void MetaCell::unbind() {
  end_edit();
  for (auto& connection : m_connections) connection.disconnect();
  m_connections.clear();
  m_object.reset();
}

void MetaCell::refresh() {
  if (!m_object) {
    set_text({});
    return;
  }
  if (!m_editing) {
    set_text(m_recipe->text(*m_object));
    return;
  }
  show_quietly(*m_recipe, *m_editor, *m_object, m_connections);
}

void MetaCell::set_text(const std::string& text) {
  if (text == m_text) return;
  m_text = text;
  // What a screen reader says of the cell: the text it draws, a check box's state.
  gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 m_recipe->check ? (m_text.empty() ? _("No") : _("Yes")) : m_text.c_str(), -1);
  if (m_recipe->check) {
    queue_draw();
    return;
  }
  if (m_layout) m_layout->set_text(m_text);
  m_text_size.reset();
  queue_resize();
}

std::pair<int, int> MetaCell::text_size() const {
  if (!m_text_size) {
    int width = 0, height = 0;
    layout().set_width(-1);
    layout().get_pixel_size(width, height);
    m_text_size = std::make_pair(width, height);
  }
  return *m_text_size;
}

Pango::Layout& MetaCell::layout() const {
  // Made once the cell has its style: made earlier, the layout would look its font up on its own.
  if (!m_layout) {
    m_layout = const_cast<MetaCell*>(this)->create_pango_layout(m_text);
    m_layout->set_ellipsize(Pango::EllipsizeMode::END);
    m_layout->set_single_paragraph_mode(true);
  }
  return *m_layout;
}

MetaCells::ObjectPtr MetaCells::object_of(Gtk::Widget& widget) {
  auto* item = static_cast<GObject*>(g_object_get_data(G_OBJECT(widget.gobj()), LIST_ITEM));
  if (!item) return nullptr;
  return contracts::MetaItem::object_of(Glib::wrap(item, true));
}

unsigned MetaCells::position_of(const Glib::RefPtr<Gtk::StringList>& list, const std::string& text) {
  if (!list) return GTK_INVALID_LIST_POSITION;
  const guint n = list->get_n_items();
  for (guint i = 0; i < n; ++i)
    if (list->get_string(i).raw() == text) return i;
  return GTK_INVALID_LIST_POSITION;
}

std::string MetaCells::selected_text(const Glib::RefPtr<Gtk::StringList>& list, unsigned position) {
  if (!list || position == GTK_INVALID_LIST_POSITION || position >= list->get_n_items()) return {};
  return list->get_string(position);
}

namespace {

bool holds_keyboard(Gtk::Widget& widget) {
  auto* root = widget.get_root();
  auto* focus = root ? root->get_focus() : nullptr;
  return focus && (focus == &widget || focus->is_ancestor(widget));
}

using Completions = std::function<std::vector<MetaCells::Choice>()>;

// The completion an entry offers: its text with the completed part, where that part starts, and
// whether its selection went with the display's primary selection.
struct Offer {
  std::string text;
  int start = 0;
  bool lost = false;
};

// The offer of an entry cell with completions; null for other entries.
Offer* offer_of(Gtk::Entry& entry) { return static_cast<Offer*>(entry.get_data(OFFER)); }

// Completes what was typed at the end of `entry` to the shortest choice that begins with it, in
// any case, the completed part selected so that the next key replaces it; a choice typed in full
// takes the choice's own spelling ("int" becomes "INT").
void complete_inline(Gtk::Entry& entry, const std::vector<MetaCells::Choice>& choices, Offer& offer) {
  const std::string typed = entry.get_text();
  int start = 0, end = 0;
  if (typed.empty() || entry.get_selection_bounds(start, end)) return;
  const int length = static_cast<int>(g_utf8_strlen(typed.c_str(), -1));
  if (entry.get_position() != length) return;
  const std::string* best = nullptr;
  for (const auto& choice : choices)
    if (!choice.heading && choice.text.size() >= typed.size() &&
        g_ascii_strncasecmp(choice.text.c_str(), typed.c_str(), typed.size()) == 0 &&
        (!best || choice.text.size() < best->size()))
      best = &choice.text;
  if (best) {
    if (*best == typed) return;
    entry.set_text(*best);
    entry.select_region(length, -1);
    offer = Offer{*best, length, false};
    return;
  }
  // Keys that came together (a busy machine, a quick hand) are completed as one text: a choice typed
  // in full before the rest still takes its spelling, as it does typed a key at a time.
  std::size_t word = 0;
  while (word < typed.size() && (g_ascii_isalnum(typed[word]) || typed[word] == '_')) ++word;
  if (word == 0 || word == typed.size()) return;
  for (const auto& choice : choices)
    if (!choice.heading && choice.text.size() == word &&
        g_ascii_strncasecmp(choice.text.c_str(), typed.c_str(), word) == 0) {
      if (typed.compare(0, word, choice.text) == 0) return;
      entry.set_text(choice.text + typed.substr(word));
      entry.set_position(-1);
      return;
    }
}

// Keeps the completed part of an offer selected until a key of the user's meets it. The field's
// selection is the display's primary selection: when another client takes that (a clipboard
// manager, or a stale notice of the field's own earlier selection on a busy display), the field
// drops its selection and the next key would go in before the completed part ("DATETTE" for
// "DATET"). The selection comes back as the key arrives; a move of the user's ends the offer.
void keep_offer(Gtk::Entry& entry, Gtk::Text& text, const std::shared_ptr<Offer>& offer) {
  const auto unchanged = [&entry, offer] {
    int start = 0, end = 0;
    return !offer->text.empty() && !entry.get_selection_bounds(start, end) && entry.get_text().raw() == offer->text &&
           entry.get_position() == offer->start;
  };
  const auto changed = [&entry, offer, unchanged] {
    int start = 0, end = 0;
    if (offer->text.empty() || entry.get_selection_bounds(start, end)) return;
    GdkClipboard* primary = gtk_widget_get_primary_clipboard(GTK_WIDGET(entry.gobj()));
    // Taken by another client: the display's selection is no longer this program's, nor any content.
    const bool taken = !gdk_clipboard_is_local(primary) && !gdk_clipboard_get_content(primary);
    if (unchanged() && (offer->lost || taken)) offer->lost = true;
    else *offer = Offer{};
  };
  text.property_cursor_position().signal_changed().connect(changed);
  text.property_selection_bound().signal_changed().connect(changed);
  auto keys = Gtk::EventControllerKey::create();
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      [&entry, offer, unchanged](guint, guint, Gdk::ModifierType) {
        if (offer->lost && unchanged()) entry.select_region(offer->start, -1);
        offer->lost = false;
        return false;
      },
      false);
  entry.add_controller(keys);
}

// A text entry cell; with `on_icon`, the secondary icon `icon` (with `tooltip` when there is one)
// calls it when pressed. The icon is set once: a cell of a long list is made for every row shown.
// With `completions`, what is typed is completed inline from them.
Glib::RefPtr<Gtk::ListItemFactory> entry_cell(std::function<std::string(MetaCells::Object&)> get,
                                              std::function<void(MetaCells::Object&, const std::string&)> set,
                                              MetaCells::Changed changed,
                                              std::function<void(Gtk::Entry&, const MetaCells::ObjectPtr&)> on_icon,
                                              std::vector<std::string> watch, const char* icon, bool with_tooltip,
                                              Completions completions = {}) {
  const bool with_icon = static_cast<bool>(on_icon);
  MetaCells::CellRecipe recipe{
      [with_icon, icon, with_tooltip, completions] {
        auto* entry = Gtk::make_managed<Gtk::Entry>();
        if (with_icon) {
          entry->set_icon_from_icon_name(icon, Gtk::Entry::IconPosition::SECONDARY);
          if (with_tooltip)
            entry->set_icon_tooltip_text(_(MetaCells::ICON_TOOLTIP), Gtk::Entry::IconPosition::SECONDARY);
        }
        if (completions) {
          // Kept by the handlers below, which live as long as the entry.
          auto offer = std::make_shared<Offer>();
          entry->set_data(OFFER, offer.get());
          // Completed once the key is in: the text field is still inserting it.
          auto* text = Glib::wrap(GTK_TEXT(gtk_editable_get_delegate(GTK_EDITABLE(entry->gobj()))));
          text->signal_insert_text().connect(
              [entry, completions, offer](const Glib::ustring&, int*) {
                // Only what the user types: a value the cell shows is left as it is.
                if (entry->get_data(SHOWING)) return;
                Glib::signal_idle().connect_once(sigc::track_obj(
                    [entry, completions, offer] { complete_inline(*entry, completions(), *offer); }, *entry));
              },
              true);
          keep_offer(*entry, *text, offer);
        }
        return entry;
      },
      [get](Gtk::Widget& widget, MetaCells::Object& object) {
        auto& entry = static_cast<Gtk::Entry&>(widget);
        const std::string value = get(object);
        if (entry.get_text().raw() == value) return;
        entry.set_data(SHOWING, &entry);
        entry.set_text(value);
        entry.set_data(SHOWING, nullptr);
        // A value set elsewhere while the user is in the cell (a type the name presets) is offered
        // selected, as a completion is: what is typed next replaces it instead of going before it.
        if (!holds_keyboard(entry)) return;
        entry.select_region(0, -1);
        if (auto* offer = offer_of(entry)) *offer = Offer{value, 0, false};
      },
      [set, changed, on_icon](Gtk::Widget& widget, const MetaCells::ObjectPtr& object) {
        auto& entry = static_cast<Gtk::Entry&>(widget);
        std::vector<sigc::connection> connections;
        connections.push_back(entry.signal_changed().connect([&entry, object, set, changed] {
          set(*object, entry.get_text());
          if (changed) changed();
        }));
        if (on_icon)
          connections.push_back(entry.signal_icon_press().connect(
              [&entry, object, on_icon](Gtk::Entry::IconPosition) { on_icon(entry, object); }));
        return connections;
      },
      std::move(watch)};
  recipe.text = get;
  if (with_icon) {
    recipe.icon = icon;
    recipe.icon_pressed = [](Gtk::Widget& widget) {
      g_signal_emit_by_name(widget.gobj(), "icon-press", GTK_ENTRY_ICON_SECONDARY);
    };
  }
  return MetaCells::make(std::move(recipe));
}

}  // namespace

Glib::RefPtr<Gtk::ListItemFactory> MetaCells::entry(std::function<std::string(Object&)> get,
                                                    std::function<void(Object&, const std::string&)> set,
                                                    Changed changed,
                                                    std::function<void(Gtk::Entry&, const ObjectPtr&)> on_icon,
                                                    std::vector<std::string> watch) {
  return entry_cell(std::move(get), std::move(set), std::move(changed), std::move(on_icon), std::move(watch),
                    "mail-attachment", true);
}

Glib::RefPtr<Gtk::ListItemFactory> MetaCells::entry_with_choices(std::function<std::string(Object&)> get,
                                                                 std::function<void(Object&, const std::string&)> set,
                                                                 Changed changed,
                                                                 std::function<std::vector<Choice>()> choices,
                                                                 std::vector<std::string> watch,
                                                                 std::function<std::vector<Choice>()> completions) {
  return entry_cell(
      std::move(get), std::move(set), std::move(changed),
      [choices](Gtk::Entry& entry, const ObjectPtr&) { popup_choices(entry, choices()); }, std::move(watch),
      "pan-down-symbolic", false, std::move(completions));
}

void MetaCells::popup_choices(Gtk::Entry& entry, const std::vector<Choice>& choices) {
  // Made at the first press only: a cell costs little until it is used.
  auto* popover = static_cast<Gtk::Popover*>(entry.get_data(CHOICES));
  if (!popover) {
    popover = Gtk::make_managed<Gtk::Popover>();
    popover->set_parent(entry);
    popover->set_has_arrow(false);
    entry.set_data(CHOICES, popover);
    entry.signal_destroy().connect([popover] { popover->unparent(); });
  }
  auto* list = Gtk::make_managed<Gtk::ListBox>();
  list->set_selection_mode(Gtk::SelectionMode::NONE);
  list->set_activate_on_single_click(true);
  for (const auto& choice : choices) {
    auto* label = Gtk::make_managed<Gtk::Label>(choice.text.empty() ? " " : choice.text);
    label->set_xalign(0);
    label->set_margin_start(choice.heading ? 4 : 16);
    if (choice.heading) label->add_css_class("heading");
    auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
    row->set_child(*label);
    row->set_activatable(!choice.heading);
    row->set_data(CHOICES, const_cast<char*>(""));
    list->append(*row);
  }
  std::vector<std::string> texts;
  for (const auto& choice : choices) texts.push_back(choice.text);
  list->signal_row_activated().connect([&entry, popover, texts](Gtk::ListBoxRow* row) {
    const int index = row ? row->get_index() : -1;
    if (index < 0 || index >= static_cast<int>(texts.size())) return;
    popover->popdown();
    entry.set_text(texts[index]);
  });
  auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
  scrolled->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scrolled->set_max_content_height(320);
  scrolled->set_propagate_natural_height(true);
  scrolled->set_child(*list);
  popover->set_child(*scrolled);
  popover->popup();
}

Glib::RefPtr<Gtk::ListItemFactory> MetaCells::toggle(std::function<bool(Object&)> get,
                                                     std::function<void(Object&, bool)> set, Changed changed,
                                                     std::vector<std::string> watch) {
  CellRecipe recipe{
      [] {
        auto* toggle = Gtk::make_managed<Gtk::CheckButton>();
        toggle->set_halign(Gtk::Align::CENTER);
        return toggle;
      },
      [get](Gtk::Widget& widget, Object& object) { static_cast<Gtk::CheckButton&>(widget).set_active(get(object)); },
      [set, changed](Gtk::Widget& widget, const ObjectPtr& object) {
        auto& toggle = static_cast<Gtk::CheckButton&>(widget);
        return std::vector<sigc::connection>{
            toggle.property_active().signal_changed().connect([&toggle, object, set, changed] {
              set(*object, toggle.get_active());
              if (changed) changed();
            })};
      },
      std::move(watch)};
  recipe.text = [get](Object& object) { return get(object) ? std::string("1") : std::string(); };
  recipe.check = true;
  // One click ticks or clears the box, as it does on a check button.
  recipe.clicked = [](Gtk::Widget& widget) {
    auto& toggle = static_cast<Gtk::CheckButton&>(widget);
    toggle.set_active(!toggle.get_active());
  };
  return make(std::move(recipe));
}

Glib::RefPtr<Gtk::ListItemFactory> MetaCells::choice(std::function<Glib::RefPtr<Gtk::StringList>(Object&)> list,
                                                     std::function<std::string(Object&)> get,
                                                     std::function<void(Object&, const std::string&)> set,
                                                     Changed changed, std::vector<std::string> watch) {
  CellRecipe recipe{
      [] {
        auto* drop = Gtk::make_managed<Gtk::DropDown>();
        drop->set_expression(Gtk::PropertyExpression<Glib::ustring>::create(Gtk::StringObject::get_type(), "string"));
        return drop;
      },
      [list, get](Gtk::Widget& widget, Object& object) {
        auto& drop = static_cast<Gtk::DropDown&>(widget);
        auto model = list(object);
        auto shown = drop.get_model();
        if (!shown || shown->gobj() != G_LIST_MODEL(model->gobj())) drop.set_model(model);
        drop.set_selected(position_of(model, get(object)));
      },
      [get, set, changed](Gtk::Widget& widget, const ObjectPtr& object) {
        auto& drop = static_cast<Gtk::DropDown&>(widget);
        // A list that grows or shrinks (or is replaced) moves the selection by itself: that
        // is no choice of the user's, and the cell shows the object's value again instead.
        auto seen = std::make_shared<std::pair<GListModel*, guint>>(nullptr, 0);
        auto note = [&drop, seen] {
          auto model = drop.get_model();
          *seen = {model ? model->gobj() : nullptr, model ? model->get_n_items() : 0};
        };
        note();
        auto showing = std::make_shared<bool>(false);
        return std::vector<sigc::connection>{
            drop.property_selected().signal_changed().connect([&drop, object, get, set, changed, seen, note, showing] {
              // A user always picks an entry; no selection comes from the list changing.
              if (*showing || drop.get_selected() == GTK_INVALID_LIST_POSITION) return;
              auto model = std::dynamic_pointer_cast<Gtk::StringList>(drop.get_model());
              const std::pair<GListModel*, guint> now{model ? G_LIST_MODEL(model->gobj()) : nullptr,
                                                      model ? model->get_n_items() : 0};
              if (now != *seen) {
                note();
                *showing = true;
                drop.set_selected(position_of(model, get(*object)));
                *showing = false;
                return;
              }
              // The same value again is no edit (a list that grows may say its selection twice).
              const std::string text = selected_text(model, drop.get_selected());
              if (text == get(*object)) return;
              set(*object, text);
              if (changed) changed();
            })};
      },
      std::move(watch)};
  // A value the list lacks shows as no choice, as the drop-down shows it.
  recipe.text = [list, get](Object& object) {
    const std::string value = get(object);
    return position_of(list(object), value) == GTK_INVALID_LIST_POSITION ? std::string() : value;
  };
  // A click on the cell opens the list at once, as a click on a drop-down does.
  recipe.clicked = [](Gtk::Widget& widget) {
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling())
      if (auto* button = dynamic_cast<Gtk::ToggleButton*>(child)) {
        button->set_active(true);
        return;
      }
  };
  return make(std::move(recipe));
}

}  // namespace orvandel::interface::objects
