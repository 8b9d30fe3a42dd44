/*
 * Builds the columns of a GTK column view from a table model and handles the pointer and keyboard
 * in its cells. make_grid gives each column a factory that makes GridCell widgets, a width and a
 * sorter; the factory's setup, bind and unbind handlers then create cells, fill them from a row
 * and clear them. Input goes through one CellEvents object per grid, which finds the cell under
 * the pointer or with the focus and starts or ends its edit, or calls the owner's handlers. That
 * object is stored on the grid itself, so rebuilding the columns keeps the same controllers.
 */
#include "interface/datagrid/igridable.hpp"

#include <algorithm>
#include <string>

#include <gdkmm/contentprovider.h>
#include <gtk/gtk.h>
#include <gtkmm/columnview.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/dragsource.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/listitem.h>
#include <gtkmm/shortcut.h>
#include <gtkmm/shortcutaction.h>
#include <gtkmm/shortcutcontroller.h>
#include <gtkmm/shortcuttrigger.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/sorter.h>
#include <gtkmm/text.h>
#include <gtkmm/widgetpaintable.h>
#include <pangomm/layout.h>

#include "interface/datagrid/grid_cell.hpp"
#include "interface/helpers/signal_guard.hpp"

namespace orvandel::interface::datagrid {

using model::data::DataType;
using model::data::RowModel;

namespace {

enum class SortKind { INTEGER, DOUBLE, TEXT };

// Codes 12 to 14 lie between the two numeric ranges and so sort as text, where "10" comes before
// "9". cell_class uses the same ranges 2 to 11 and 15 to 18, so a change here usually belongs
// there too.
SortKind sort_kind(DataType type) {
  const int code = model::data::to_int(type);
  if (code >= 2 && code <= 11) return SortKind::INTEGER;
  if (code >= 15 && code <= 18) return SortKind::DOUBLE;
  return SortKind::TEXT;
}

// One is allocated per column in make_grid and belongs to that column's sorter, which deletes it
// when the sorter goes.
struct SortInfo {
  std::size_t index;
  SortKind kind;
};

// NULL and text that is not a number sort as 0 in numeric columns.
double number_of(RowModel& row, std::size_t index) {
  auto text = row.get_text_at(index);
  if (!text) return 0;
  std::string s(*text);
  // The word "true" has no digits and would parse as 0, level with "false"; giving it 1 sorts
  // false before true.
  if (s == "true") return 1;
  char* end = nullptr;
  double value = std::strtod(s.c_str(), &end);
  // strtod leaves end at the start when it could read nothing. A numeric beginning is enough:
  // "12abc" counts as 12.
  return end == s.c_str() ? 0 : value;
}

// Integers get their own parser because a double cannot tell neighbouring values apart beyond
// 2^53. Reading stops at the first character that is not a digit, so "12.7" gives 12, and a value
// outside the long long range is held at its nearest limit, where such values compare as equal.
long long integer_of(RowModel& row, std::size_t index) {
  auto text = row.get_text_at(index);
  if (!text) return 0;
  std::string s(*text);
  if (s == "true") return 1;
  return std::strtoll(s.c_str(), nullptr, 10);
}

// GTK passes the raw GObjects of two rows; wrapping them with false borrows them without taking a
// reference, so nothing is released here. An item that is not a RowModel ties with whatever it is
// compared to.
int compare_rows(gconstpointer a, gconstpointer b, gpointer data) {
  auto* info = static_cast<SortInfo*>(data);
  auto* ra = dynamic_cast<RowModel*>(Glib::wrap_auto(G_OBJECT(const_cast<gpointer>(a)), false));
  auto* rb = dynamic_cast<RowModel*>(Glib::wrap_auto(G_OBJECT(const_cast<gpointer>(b)), false));
  if (!ra || !rb) return 0;
  switch (info->kind) {
    case SortKind::INTEGER: {
      auto x = integer_of(*ra, info->index), y = integer_of(*rb, info->index);
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    case SortKind::DOUBLE: {
      auto x = number_of(*ra, info->index), y = number_of(*rb, info->index);
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    case SortKind::TEXT: break;
  }
  // A NULL becomes an empty view, so it ties with empty text and comes before other text. The
  // comparison goes by bytes, not by language: "B" sorts before "a".
  auto ta = ra->get_text_at(info->index), tb = rb->get_text_at(info->index);
  std::string_view x = ta ? *ta : std::string_view(), y = tb ? *tb : std::string_view();
  int result = x.compare(y);
  // compare may return a number of any size, while a GTK sorter expects exactly -1, 0 or 1.
  return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// What the grid's own controllers keep: the cell under the pointer (a weak pointer) and the one text
// drag source, which moves to that cell.
struct CellEvents {
  // Not owned, and used by the handlers without a check: the owner has to live as long as the grid
  // can still deliver events.
  IGridable* owner = nullptr;
  GtkWidget* grid = nullptr;
  // GObject sets this to null when the cell is destroyed while the pointer rests on it, for
  // instance when its column is removed.
  GtkWidget* hovered = nullptr;
  Glib::RefPtr<Gtk::DragSource> drag;

  // Without this, a cell that outlives this object would later write null into freed memory.
  ~CellEvents() {
    if (hovered) g_object_remove_weak_pointer(G_OBJECT(hovered), reinterpret_cast<gpointer*>(&hovered));
  }

  GridCell* cell_at(double x, double y) const {
    return GridCell::find(gtk_widget_pick(grid, x, y, GTK_PICK_DEFAULT), grid);
  }
  // A grid that is not inside a window has no root, and then no cell counts as focused.
  GridCell* focused() const {
    auto* root = gtk_widget_get_root(grid);
    return root ? GridCell::find(gtk_root_get_focus(root), grid) : nullptr;
  }
  // Runs on every pointer motion, so it returns early while the pointer stays in one cell. On a
  // change the old cell gets its leave handler before the new one gets its enter handler. The weak
  // pointer is registered for the address of hovered, so it must be removed before hovered takes
  // another value.
  void hover(GridCell* cell) {
    GtkWidget* widget = cell ? GTK_WIDGET(cell->gobj()) : nullptr;
    if (widget == hovered) return;
    if (hovered) {
      g_object_remove_weak_pointer(G_OBJECT(hovered), reinterpret_cast<gpointer*>(&hovered));
      if (auto* old = GridCell::find(hovered, nullptr)) owner->editable_leave_handler(*old);
    }
    hovered = widget;
    if (hovered) {
      g_object_add_weak_pointer(G_OBJECT(hovered), reinterpret_cast<gpointer*>(&hovered));
      owner->editable_enter_handler(*cell);
    }
    place_drag(widget);
  }
  // The drag source sits on the cell under the pointer, where a drag starts; never moved mid-drag.
  void place_drag(GtkWidget* widget) {
    auto* source = GTK_EVENT_CONTROLLER(drag->gobj());
    GtkWidget* current = gtk_event_controller_get_widget(source);
    if (current == widget || gtk_drag_source_get_drag(drag->gobj())) return;
    if (current) gtk_widget_remove_controller(current, source);
    // Adding a controller hands one reference over to the widget, hence the extra ref. The drag
    // member keeps its own, so the source survives being removed from one cell and added to the
    // next.
    if (widget) gtk_widget_add_controller(widget, GTK_EVENT_CONTROLLER(g_object_ref(source)));
  }
  // A drag from a cell of a selected row carries the cell's text; elsewhere it selects rows.
  Glib::RefPtr<Gdk::ContentProvider> prepare(double x, double y) {
    auto* cell = GridCell::find(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(drag->gobj())), nullptr);
    GtkSelectionModel* selection = gtk_column_view_get_model(GTK_COLUMN_VIEW(grid));
    // The -1 for no cell, or a negative position from the cell, is ruled out below before the cast
    // to guint, which would turn it into a huge row number.
    const int position = cell ? cell->get_position() : -1;
    if (!cell || cell->get_editing() || position < 0 || !selection ||
        !gtk_selection_model_is_selected(selection, static_cast<guint>(position)))
      return {};
    drag->set_icon(Gtk::WidgetPaintable::create(*cell), static_cast<int>(x), static_cast<int>(y));
    Glib::Value<Glib::ustring> text;
    text.init(Glib::Value<Glib::ustring>::value_type());
    text.set(cell->get_text());
    return Gdk::ContentProvider::create(text);
  }
};

// The cell beside `cell` in its row, in the order the columns are shown; null at the row's end.
GridCell* beside(GridCell& cell, bool forward) {
  // A cell's parent is the holder the column view makes for one column of the row, so the
  // neighbours are found among the holder's siblings. Hidden ones are stepped over: with columns
  // A, B (hidden) and C, going forward from A gives C.
  GtkWidget* holder = gtk_widget_get_parent(GTK_WIDGET(cell.gobj()));
  auto step = [forward](GtkWidget* widget) {
    return forward ? gtk_widget_get_next_sibling(widget) : gtk_widget_get_prev_sibling(widget);
  };
  for (GtkWidget* other = holder ? step(holder) : nullptr; other; other = step(other)) {
    if (!gtk_widget_get_visible(other)) continue;
    if (auto* next = GridCell::find(gtk_widget_get_first_child(other), other)) return next;
  }
  return nullptr;
}

}  // namespace

// Safe to call on every rebuild: the controllers are added only the first time for a grid, since a
// second set would start each edit and open each menu twice. The owner given in that first call is
// the one kept.
void IGridable::attach_cell_events(IGridable& owner, Gtk::ColumnView& grid) {
  static const GQuark key = g_quark_from_static_string("orvandel-cell-events");
  if (g_object_get_qdata(G_OBJECT(grid.gobj()), key)) return;
  auto* events = new CellEvents();
  events->owner = &owner;
  events->grid = GTK_WIDGET(grid.gobj());
  // The grid owns the CellEvents from here on and deletes it at its own end; the lambdas below
  // therefore hold it as a plain pointer.
  g_object_set_qdata_full(G_OBJECT(grid.gobj()), key, events, [](gpointer p) { delete static_cast<CellEvents*>(p); });

  auto motion = Gtk::EventControllerMotion::create();
  motion->signal_motion().connect([events](double x, double y) { events->hover(events->cell_at(x, y)); });
  motion->signal_leave().connect([events] { events->hover(nullptr); });
  grid.add_controller(motion);

  events->drag = Gtk::DragSource::create();
  events->drag->set_actions(Gdk::DragAction::COPY);
  events->drag->signal_prepare().connect([events](double x, double y) { return events->prepare(x, y); }, false);

  // A plain click edits the cell once the row has taken the click (a drag selects or carries text);
  // a secondary click asks the owner for its menu.
  auto click = Gtk::GestureClick::create();
  // Button 0 listens to every button, so each handler checks for the one it wants.
  click->set_button(0);
  // The gesture is captured as a raw pointer, because a RefPtr held by its own signal handler
  // would keep it alive forever.
  click->signal_pressed().connect([events, click = click.get()](int, double x, double y) {
    if (click->get_current_button() != GDK_BUTTON_SECONDARY) return;
    click->set_state(Gtk::EventSequenceState::CLAIMED);
    events->owner->cell_menu_handler(events->cell_at(x, y), x, y);
  });
  click->signal_released().connect([events, click = click.get()](int n_press, double x, double y) {
    const auto modifiers = Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK;
    // The second release of a double click has n_press 2 and is left out, and clicks with Shift or
    // Ctrl stay with the row selection.
    if (click->get_current_button() != GDK_BUTTON_PRIMARY || n_press != 1 ||
        (click->get_current_event_state() & modifiers) != Gdk::ModifierType(0))
      return;
    if (auto* cell = events->cell_at(x, y); cell && !cell->get_editing()) cell->start_editing();
  });
  grid.add_controller(click);

  // A press into the empty field of the cell being edited stays there: the row would take it and hand
  // the keyboard to its first cell, ending the edit (a field with text takes the press itself).
  auto hold = Gtk::GestureClick::create();
  // In the capture phase the grid sees the press before the rows and cells inside it do.
  hold->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  hold->signal_pressed().connect([events, hold = hold.get()](int, double x, double y) {
    auto* cell = events->cell_at(x, y);
    auto* field = cell ? cell->get_field() : nullptr;
    if (!field || !field->get_text().empty()) return;
    hold->set_state(Gtk::EventSequenceState::CLAIMED);
    field->grab_focus();
  });
  grid.add_controller(hold);

  // Before the focused cell and its field see the key: the list would take Enter for itself.
  auto keys = Gtk::ShortcutController::create();
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  auto start = Gtk::CallbackAction::create([events](Gtk::Widget&, const Glib::VariantBase&) {
    auto* cell = events->focused();
    // Returning false passes the key on, so Enter inside a running edit still reaches the cell's
    // field.
    if (!cell || cell->get_editing()) return false;
    cell->start_editing();
    return true;
  });
  for (guint key : {GDK_KEY_Return, GDK_KEY_ISO_Enter, GDK_KEY_KP_Enter})
    keys->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(key, Gdk::ModifierType(0)), start));
  keys->add_shortcut(
      Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Escape, Gdk::ModifierType(0)),
                            Gtk::CallbackAction::create([events](Gtk::Widget&, const Glib::VariantBase&) {
                              auto* cell = events->focused();
                              if (!cell || !cell->get_editing()) return false;
                              // Escape ends the edit with false where Tab passes true. With no
                              // edit running, the key goes on to whatever else listens for it.
                              cell->stop_editing(false);
                              return true;
                            })));
  // Ctrl+A in a cell being edited selects its text, never the grid's rows (an empty field lets the key
  // through to the list, whose selection would leave the row); Shift+Ctrl+A takes the selection away.
  for (const bool none : {false, true}) {
    const auto modifiers =
        Gdk::ModifierType::CONTROL_MASK | (none ? Gdk::ModifierType::SHIFT_MASK : Gdk::ModifierType(0));
    keys->add_shortcut(
        Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_a, modifiers),
                              Gtk::CallbackAction::create([events, none](Gtk::Widget&, const Glib::VariantBase&) {
                                auto* cell = events->focused();
                                auto* field = cell ? cell->get_field() : nullptr;
                                if (!field) return false;
                                // A region whose two ends are both the cursor position is empty,
                                // so the selection goes and the cursor stays; the -1 in the other
                                // branch means the end of the text.
                                if (none) field->select_region(field->get_position(), field->get_position());
                                else field->select_region(0, -1);
                                return true;
                              })));
  }
  grid.add_controller(keys);

  // Keys typed on a cell go into it (an edit starts with them, as Enter's would), and Tab goes on to
  // the next cell of the row, edited if the one left was: what is typed never lands outside a cell.
  auto typing = Gtk::EventControllerKey::create();
  typing->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  typing->signal_key_pressed().connect(
      [events, typing = typing.get()](guint keyval, guint, Gdk::ModifierType state) {
        auto* cell = events->focused();
        if (!cell) return false;
        const auto commands = Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK |
                              Gdk::ModifierType::SUPER_MASK | Gdk::ModifierType::META_MASK;
        // The field's own paste reads the clipboard whole in one go: the owner reads it a piece at a time.
        const auto held = state & (commands | Gdk::ModifierType::SHIFT_MASK);
        // held must equal one modifier exactly, so Shift+Ctrl+V is not caught here. Caps Lock is
        // not part of held, and lowering the keyval makes Ctrl+V work with it on. The owner's
        // return value decides whether the field still sees the key.
        if (cell->get_editing() &&
            ((held == Gdk::ModifierType::CONTROL_MASK && gdk_keyval_to_lower(keyval) == GDK_KEY_v) ||
             (held == Gdk::ModifierType::SHIFT_MASK && keyval == GDK_KEY_Insert)))
          return events->owner->editable_paste_handler(*cell);
        // Shift is missing from commands on purpose, as capitals and Shift+Tab need it further
        // down.
        if ((state & commands) != Gdk::ModifierType(0)) return false;
        if (keyval == GDK_KEY_Tab || keyval == GDK_KEY_KP_Tab || keyval == GDK_KEY_ISO_Left_Tab) {
          const bool back =
              keyval == GDK_KEY_ISO_Left_Tab || (state & Gdk::ModifierType::SHIFT_MASK) != Gdk::ModifierType(0);
          const bool editing = cell->get_editing();
          // The neighbour is looked up before the edit ends, and the edit ends before the next one
          // starts, so two cells are not edited at once on this path.
          auto* next = beside(*cell, !back);
          if (editing) cell->stop_editing(true);
          // At the row's end the cell keeps the keyboard.
          if (next && editing) next->start_editing();
          else if (next) next->grab_focus();
          // The key counts as handled even without a neighbour, otherwise GTK would move the focus
          // on by itself.
          return true;
        }
        if (cell->get_editing()) return false;
        // Space selects rows in a list; other characters start an edit.
        const gunichar character = gdk_keyval_to_unicode(keyval);
        // Keys without a character, such as arrows and function keys, give 0 and pass through to
        // the list.
        if (character == 0 || character == ' ' || g_unichar_iscntrl(character)) return false;
        cell->start_editing();
        auto* field = cell->get_field();
        if (!field) return false;
        // The key that started the edit is sent on to the new field, so its character is not lost:
        // typing 7 on a cell opens the field and the 7 arrives in it. If no field appeared, the
        // key is passed on instead.
        typing->forward(*field);
        return true;
      },
      false);
  grid.add_controller(typing);
}

// Chooses the CSS class by type code. Codes outside the listed ranges, such as 12 to 14 and 33 to
// 37, get the class for others.
const char* IGridable::cell_class(DataType type) {
  const int code = model::data::to_int(type);
  if (code >= 2 && code <= 11) return "datagrid-integer";
  if (code >= 15 && code <= 18) return "datagrid-float";
  if (code >= 19 && code <= 23) return "datagrid-datetime";
  if (code >= 24 && code <= 28) return "datagrid-string";
  if (code == 29 || code == 30) return "datagrid-spatial";
  if (code == 31 || code == 32 || code == 38) return "datagrid-binary";
  return "datagrid-others";
}

// Gives a text as wide as a typical value, for make_grid to measure; null means no fixed width.
// Long strings get a sample only for sizes 65 to 4096: 64 and 4097 both give null.
const char* IGridable::width_sample(DataType type, std::int64_t data_size) {
  // Static, because the function returns a pointer into this string.
  static const std::string letters(24, 'B');
  const int code = model::data::to_int(type);
  // These codes also fall in the next range, so they have to be tested first.
  if (code == 2 || code == 4 || code == 8) return "FALSEX";
  if (code >= 3 && code <= 11) return "1234567890";
  if (code >= 15 && code <= 18) return "1234567890.00000";
  if (code >= 19 && code <= 23) return "2099-12-31 23:59:59.0000";
  if (code >= 24 && code <= 28 && data_size > 64 && data_size <= 4096) return letters.c_str();
  return nullptr;
}

// Replaces all columns with those of the model. An entry of widths applies to the model column of
// the same index; -1 or a missing entry means measuring. With {120, -1} and three columns, the
// first is 120 pixels wide and the other two are measured.
void IGridable::make_grid(const model::data::TableModel& model, const std::vector<int>& widths) {
  auto& grid = get_grid();
  attach_cell_events(*this, grid);
  auto columns = grid.get_columns();
  while (columns->get_n_items() > 0) {
    auto column = std::dynamic_pointer_cast<Gtk::ColumnViewColumn>(columns->get_object(0));
    // Without the break, an item that is not a column would never be removed and the loop would
    // not end.
    if (!column) break;
    grid.remove_column(column);
  }
  auto layout = grid.create_pango_layout("");
  const auto& model_columns = model.get_columns();
  for (std::size_t i = 0; i < model_columns.size(); ++i) {
    const auto& info = *model_columns[i];
    const DataType type = info.get_data_type();
    auto factory = Gtk::SignalListItemFactory::create();
    // The index is captured by value and refers to the model's column, so it stays right when
    // columns are shown in another order.
    factory->signal_setup().connect(
        [this, i, type](const Glib::RefPtr<Gtk::ListItem>& item) { column_setup_handler(i, type, *item); });
    factory->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) { column_bind_handler(*item); });
    factory->signal_unbind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) { column_unbind_handler(*item); });
    const std::string title = info.get_title() ? *info.get_title() : info.get_name();
    auto column = Gtk::ColumnViewColumn::create(title, factory);
    column->set_expand(true);
    column->set_resizable(true);
    if (i < widths.size() && widths[i] != -1) {
      column->set_fixed_width(widths[i]);
    } else if (const char* sample = width_sample(type, info.get_data_size())) {
      int title_width = 0, sample_width = 0, height = 0;
      // The triangle keeps room beside the title for a sort arrow.
      layout->set_text(title + " \u25BC");
      layout->get_pixel_size(title_width, height);
      layout->set_text(sample);
      layout->get_pixel_size(sample_width, height);
      column->set_fixed_width(std::max(title_width, sample_width));
    } else {
      column->set_fixed_width(-1);
    }
    auto* sort = new SortInfo{i, sort_kind(type)};
    GtkSorter* sorter = GTK_SORTER(gtk_custom_sorter_new(helpers::SignalGuard::callback<compare_rows>(), sort,
                                                         [](gpointer p) { delete static_cast<SortInfo*>(p); }));
    // The false takes over the reference from gtk_custom_sorter_new; true would add one that
    // nobody releases.
    column->set_sorter(Glib::wrap(sorter, false));
    grid.append_column(column);
  }
}

// Runs once for each cell widget, which the list then reuses for many rows. Signals are connected
// here and not in the bind handler, where each reuse would add another connection.
void IGridable::column_setup_handler(std::size_t index, DataType type, Gtk::ListItem& item) {
  auto* cell = Gtk::make_managed<GridCell>(index, type);
  cell->changed_connection() = cell->signal_changed().connect([this, cell] { editable_changed_handler(*cell); });
  cell->signal_editing().connect([this, cell] { editable_editing_handler(*cell); });
  cell->signal_overflow().connect([this, cell](std::string_view text) { editable_overflow_handler(*cell, text); });
  cell->signal_too_long().connect([this, cell] { editable_too_long_handler(*cell); });
  cell->set_item(&item);
  item.set_child(*cell);
}

void IGridable::column_bind_handler(Gtk::ListItem& item) {
  auto* cell = dynamic_cast<GridCell*>(item.get_child());
  if (!cell) return;
  auto row = std::dynamic_pointer_cast<RowModel>(item.get_item());
  // An item that is not a row empties the cell, so it does not go on showing the row it held
  // before.
  if (!row) {
    cell->clear_row();
    return;
  }
  cell->fill(row);
}

// Clears the cell when its row scrolls away or leaves the list, so a cell waiting for reuse is not
// tied to an old row.
void IGridable::column_unbind_handler(Gtk::ListItem& item) {
  if (auto* cell = dynamic_cast<GridCell*>(item.get_child())) cell->clear_row();
}

// Called by CellEvents::hover; the owner learns the model index of the column under the pointer
// through update_column.
void IGridable::editable_enter_handler(GridCell& cell) {
  cell.add_css_class("datagrid-current");
  update_column(static_cast<unsigned>(cell.get_index()));
}

// Takes back the highlight only; the column last passed to update_column is left as it is.
void IGridable::editable_leave_handler(GridCell& cell) { cell.remove_css_class("datagrid-current"); }

}  // namespace orvandel::interface::datagrid
