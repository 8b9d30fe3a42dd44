#include "interface/objects/pages/meta_cells.hpp"

#include <algorithm>

#include <giomm/cancellable.h>
#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/listboxrow.h>
#include <gtkmm/listitem.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/stringobject.h>
#include <gtkmm/switch.h>

#include "interface/contracts/meta_item.hpp"
#include "marnel/meta/meta_object.hpp"

namespace orvandel::interface::objects {

namespace {

constexpr const char* LIST_ITEM = "ListItem";
constexpr const char* BINDING = "orvandel-cell-binding";
constexpr const char* CHOICES = "orvandel-cell-choices";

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

}  // namespace

Glib::RefPtr<Gtk::ListItemFactory> MetaCells::make(CellRecipe recipe) {
  auto factory = Gtk::SignalListItemFactory::create();
  auto shared = std::make_shared<CellRecipe>(std::move(recipe));
  factory->signal_setup().connect([shared](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* widget = shared->create();
    widget->set_valign(Gtk::Align::CENTER);
    item->set_child(*widget);
  });
  factory->signal_bind().connect([shared](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* widget = item->get_child();
    if (!widget) return;
    auto meta = std::dynamic_pointer_cast<contracts::MetaItem>(item->get_item());
    auto& binding = binding_of(*widget);
    binding.clear();
    g_object_set_data_full(G_OBJECT(widget->gobj()), LIST_ITEM, meta ? g_object_ref(meta->gobj()) : nullptr,
                           g_object_unref);
    if (!meta || !meta->get_object()) return;
    auto object = meta->get_object();
    shared->show(*widget, *object);
    binding.connections = shared->connect(*widget, object);
    if (shared->watch.empty()) return;
    auto* raw = &binding;
    binding.connections.push_back(
        object->signal_notify().connect([shared, widget, raw, object](const std::string& name) {
          if (std::find(shared->watch.begin(), shared->watch.end(), name) == shared->watch.end()) return;
          // Shown once the change is over: a change made through this very cell is still under way.
          Glib::signal_idle().connect_once([shared, widget, raw, object, bound = raw->bound] {
            if (bound->is_cancelled()) return;
            for (auto& connection : raw->connections) connection.block();
            shared->show(*widget, *object);
            for (auto& connection : raw->connections) connection.unblock();
          });
        }));
  });
  factory->signal_unbind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    if (auto* widget = item->get_child()) binding_of(*widget).clear();
  });
  return factory;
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

Glib::RefPtr<Gtk::ListItemFactory> MetaCells::entry(std::function<std::string(Object&)> get,
                                                    std::function<void(Object&, const std::string&)> set,
                                                    Changed changed,
                                                    std::function<void(Gtk::Entry&, const ObjectPtr&)> on_icon,
                                                    std::vector<std::string> watch) {
  const bool with_icon = static_cast<bool>(on_icon);
  return make({[with_icon] {
                 auto* entry = Gtk::make_managed<Gtk::Entry>();
                 if (with_icon) {
                   entry->set_icon_from_icon_name("mail-attachment", Gtk::Entry::IconPosition::SECONDARY);
                   entry->set_icon_tooltip_text(_(ICON_TOOLTIP), Gtk::Entry::IconPosition::SECONDARY);
                 }
                 return entry;
               },
               [get](Gtk::Widget& widget, Object& object) {
                 auto& entry = static_cast<Gtk::Entry&>(widget);
                 const std::string value = get(object);
                 if (entry.get_text().raw() != value) entry.set_text(value);
               },
               [set, changed, on_icon](Gtk::Widget& widget, const ObjectPtr& object) {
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
               std::move(watch)});
}

Glib::RefPtr<Gtk::ListItemFactory> MetaCells::entry_with_choices(std::function<std::string(Object&)> get,
                                                                 std::function<void(Object&, const std::string&)> set,
                                                                 Changed changed,
                                                                 std::function<std::vector<Choice>()> choices,
                                                                 std::vector<std::string> watch) {
  auto factory = entry(
      std::move(get), std::move(set), std::move(changed),
      [choices](Gtk::Entry& entry, const ObjectPtr&) { popup_choices(entry, choices()); }, std::move(watch));
  // The choices' icon in place of the large-window one.
  std::static_pointer_cast<Gtk::SignalListItemFactory>(factory)->signal_setup().connect(
      [](const Glib::RefPtr<Gtk::ListItem>& item) {
        if (auto* entry = dynamic_cast<Gtk::Entry*>(item->get_child())) {
          entry->set_icon_from_icon_name("pan-down-symbolic", Gtk::Entry::IconPosition::SECONDARY);
          entry->set_icon_tooltip_text("", Gtk::Entry::IconPosition::SECONDARY);
        }
      });
  return factory;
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
  return make(
      {[] {
         auto* toggle = Gtk::make_managed<Gtk::Switch>();
         toggle->set_halign(Gtk::Align::CENTER);
         return toggle;
       },
       [get](Gtk::Widget& widget, Object& object) { static_cast<Gtk::Switch&>(widget).set_active(get(object)); },
       [set, changed](Gtk::Widget& widget, const ObjectPtr& object) {
         auto& toggle = static_cast<Gtk::Switch&>(widget);
         return std::vector<sigc::connection>{
             toggle.property_active().signal_changed().connect([&toggle, object, set, changed] {
               set(*object, toggle.get_active());
               if (changed) changed();
             })};
       },
       std::move(watch)});
}

Glib::RefPtr<Gtk::ListItemFactory> MetaCells::choice(std::function<Glib::RefPtr<Gtk::StringList>(Object&)> list,
                                                     std::function<std::string(Object&)> get,
                                                     std::function<void(Object&, const std::string&)> set,
                                                     Changed changed, std::vector<std::string> watch) {
  return make(
      {[] {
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
       std::move(watch)});
}

}  // namespace orvandel::interface::objects
