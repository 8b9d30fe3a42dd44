/*
 * A popover that offers entities, columns or values to choose from, with a second page for free
 * text. Each load shows a placeholder, reads asynchronously through the connection and then swaps
 * in a new list; m_generation lets the result of an overtaken load be dropped. A round goes from
 * reset and start, through selecting or typing, to popdown, whose closed handler emits
 * m_signal_completed with the target if there is something to report. get_expression and get_picks
 * read the outcome.
 */
#include "interface/builder/candidates.hpp"

#include <giomm/liststore.h>
#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <gtkmm/bitset.h>
#include <gtkmm/box.h>
#include <gtkmm/columnview.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/inscription.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/stack.h>
#include <gtkmm/stackpage.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/stringobject.h>
#include <gtkmm/textview.h>
#include <gtkmm/treelistmodel.h>
#include <gtkmm/treelistrow.h>
#include <gtkmm/window.h>
#include <sigc++/adaptors/track_obj.h>

#include "interface/contracts/meta_item.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/action_helper.hpp"
#include "interface/helpers/error_message.hpp"
#include "interface/helpers/popover_parent.hpp"
#include "interface/helpers/tree_view_helper.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "marnel/data/data_type.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_view.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::builder {

namespace {

using contracts::MetaItem;
using model::meta::MetaObject;
using Store = Gio::ListStore<Glib::Object>;

// Appended to the dropdown in this order, after the prompt. aggregate() reads position 0 as no
// choice, so the prompt has to stay first.
const char* const AGGREGATES[] = {"SUM", "MAX", "MIN", "AVG", "COUNT"};

// Prefers the text stored under NODE_NAME and falls back to the object's own name if that is
// missing or empty.
std::string node_name(const MetaObject& object) {
  auto name = object.get_data_text(EntitySource::NODE_NAME);
  return name && !name->empty() ? *name : object.get_name();
}

}  // namespace

Candidates::Candidates() : Candidates(helpers::create_builder("/app/gtk/Builder/candidates.ui")) {}

Candidates::Candidates(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelBuilderCandidates"),
      m_stack(helpers::get_widget<Gtk::Stack>(builder, "stack")),
      m_view_candidates(helpers::get_widget<Gtk::ColumnView>(builder, "view_candidates")),
      m_customize(helpers::get_widget<Gtk::TextView>(builder, "customize")),
      m_additional(helpers::get_widget<Gtk::Box>(builder, "additional")),
      m_combo_aggregate(helpers::get_widget<Gtk::DropDown>(builder, "combo_aggregate")),
      m_list_aggregates(helpers::get_object<Gtk::StringList>(builder, "list_aggregates")),
      m_cancellable(Gio::Cancellable::create()) {
  set_child(helpers::get_widget<Gtk::Box>(builder, "root"));
  set_autohide(true);
  set_position(Gtk::PositionType::BOTTOM);
  set_has_arrow(false);
  set_size_request(300, 400);

  m_list_aggregates->append(_("Choose function"));
  for (const char* aggregate : AGGREGATES) m_list_aggregates->append(aggregate);

  // Begins with an empty list. Later loads exchange only the model inside this selection, so the
  // view and the handler connected below stay attached to the same object.
  m_selection = Gtk::MultiSelection::create(Store::create());
  m_view_candidates.set_model(m_selection);
  auto factory = helpers::tree_row_factory([this](const Glib::RefPtr<Gtk::TreeListRow>& row, guint position,
                                                  helpers::TreeRowCell& cell) {
    cell.set_icon(row ? EntitySource::icon_name(MetaItem::object_of(row->get_item()).get()) : "orvandel-object-others");
    cell.set_text(row ? row_text(position) : std::string());
  });
  m_column_value = Gtk::ColumnViewColumn::create(_("Name"), factory);
  m_column_value->set_resizable(true);
  m_column_value->set_expand(true);
  m_view_candidates.append_column(m_column_value);

  auto click = Gtk::GestureClick::create();
  // Zero makes the gesture report every button; candidates_clicked_handler tells them apart.
  click->set_button(0);
  // Ahead of the rows' own gesture, which selects and claims the press.
  click->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  click->signal_pressed().connect([this, gesture = click.get()](int, double, double) {
    candidates_clicked_handler(gesture->get_current_button(), gesture->get_current_event_state());
  });
  m_view_candidates.add_controller(click);
  m_selection->signal_selection_changed().connect([this](guint, guint) { selection_changed_handler(); });
  m_view_candidates.signal_activate().connect(sigc::mem_fun(*this, &Candidates::activate_handler));
  auto keys = Gtk::EventControllerKey::create();
  // The final false connects ahead of the default handler, so that returning true can stop the key
  // here.
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType) { return key_pressed_handler(keyval); }, false);
  add_controller(keys);
  m_customize.get_buffer()->signal_changed().connect([this] { m_customize_changed = true; });
  signal_closed().connect(sigc::mem_fun(*this, &Candidates::popover_closed_handler));
  helpers::cancel_on_destroy(GTK_WIDGET(gobj()), m_cancellable->gobj());
}

// List loads and schema fills share this one cancellable, so a single call reaches all that are
// still running.
Candidates::~Candidates() { m_cancellable->cancel(); }

void Candidates::initialize(const Connection& connection, bool from) {
  g_return_if_fail(connection != nullptr);
  m_connection = connection;
  m_from = from;
}

// Returns the number a load's callback must still find in m_generation. If load 4 comes back after
// load 5 has begun, it sees 5 and leaves the list alone. Raising the number also retires schema
// fills started for the earlier list.
unsigned Candidates::begin_load() {
  m_loading = true;
  show_loading();
  return ++m_generation;
}

// The placeholder list keeps the kind of the list it replaces; the new kind is set when the load's
// callback calls set_root.
void Candidates::show_loading() {
  auto store = Store::create();
  store->append(MetaItem::create_placeholder());
  set_root(store, m_kind);
}

void Candidates::set_root(const Glib::RefPtr<Gio::ListModel>& root, ListKind kind) {
  m_kind = kind;
  // The keys are plain addresses of schemas in the old list. A later schema could get the same
  // address and be handed a stale store, so the map is emptied together with the list.
  m_pending.clear();
  m_selection->set_model(nullptr);
  // Schemas open one by one (a server may hold many databases); an entity's columns open at once.
  const bool expand_all = kind != ListKind::ENTITIES;
  // With false for passthrough the model's items are TreeListRow objects, which the code needs for
  // parents and expansion. The last argument opens rows as they appear, at every level.
  m_tree = Gtk::TreeListModel::create(root, sigc::mem_fun(*this, &Candidates::create_child_model), false, expand_all);
  m_selection->set_model(m_tree);
  if (expand_all) return;
  // The schemas read with the list (the worksheet's database) show their tables.
  for (guint i = root->get_n_items(); i-- > 0;) {
    auto object = MetaItem::object_of(root->get_object(i));
    // Items without an object, such as a placeholder, are passed over, and schemas not yet read
    // stay closed.
    if (!object || !object->is_filled()) continue;
    // get_child_row counts root items, not visible rows, so i stays right however many children
    // other rows have opened.
    if (auto row = m_tree->get_child_row(i)) row->set_expanded(true);
  }
}

void Candidates::show_error(const std::string& text) {
  dialogs::MessageBox::error(helpers::ActionHelper::main_window(), text, "");
}

void Candidates::load_entities() {
  g_return_if_fail(m_connection != nullptr);
  const unsigned generation = begin_load();
  // The worker gets its own reference to the connection and a copy of the database name, so it
  // reads no member of this widget from another thread.
  auto connection = m_connection;
  connection->run_async<EntitySource::Schemas>(
      [connection, database = m_database] { return EntitySource::load_schemas(*connection, database, true); },
      [this, generation](const std::shared_ptr<vossa::foundation::AsyncResult<EntitySource::Schemas>>& result) {
        if (generation != m_generation) return;
        m_loading = false;
        auto store = Store::create();
        try {
          // A failed fill leaves what it read; the list shows that.
          for (const auto& schema : result->get().schemas) store->append(MetaItem::create(schema));
        } catch (...) {
          show_error(Glib::ustring::compose(_("Load table space failed: %1"),
                                            helpers::error_message(std::current_exception())));
        }
        // Also reached after an error, so the loading placeholder does not stay behind.
        set_root(store, ListKind::ENTITIES);
      },
      m_cancellable);
}

void Candidates::load_columns_with_alias(const EntityMapping& entities, bool all_columns) {
  g_return_if_fail(m_connection != nullptr);
  const unsigned generation = begin_load();
  auto connection = m_connection;
  connection->run_async<std::vector<std::shared_ptr<model::meta::MetaTable>>>(
      [connection, entities, database = m_database] {
        return EntitySource::load_tables(*connection, entities, database);
      },
      [this, generation, all_columns](
          const std::shared_ptr<vossa::foundation::AsyncResult<std::vector<std::shared_ptr<model::meta::MetaTable>>>>&
              result) {
        if (generation != m_generation) return;
        m_loading = false;
        auto store = Store::create();
        if (all_columns) {
          auto all = model::meta::MetaColumn::create_with_type(_("All columns(*)"), 24, "");
          // The entry shows its long name but carries * here, which is how get_picks tells it from
          // a real column.
          all->set_data_text(EntitySource::NODE_NAME, "*");
          store->append(MetaItem::create(all));
        }
        // A failed load gives no message here: the list then holds the entry for all columns, or
        // nothing.
        if (!result->failed())
          for (const auto& table : result->get()) store->append(MetaItem::create(table));
        set_root(store, ListKind::COLUMNS);
      },
      m_cancellable);
}

void Candidates::load_values_with_alias(const std::string& database, const std::string& schema,
                                        const std::string& entity, const std::string& column, std::int32_t limit) {
  g_return_if_fail(m_connection != nullptr);
  const unsigned generation = begin_load();
  auto connection = m_connection;
  connection->run_async<std::vector<std::string>>(
      [connection, database, schema, entity, column, limit] {
        return EntitySource::load_values(*connection, database, schema, entity, column, limit);
      },
      [this, generation,
       column](const std::shared_ptr<vossa::foundation::AsyncResult<std::vector<std::string>>>& result) {
        if (generation != m_generation) return;
        m_loading = false;
        auto store = Store::create();
        try {
          // Values are stored as plain string objects, not as MetaItem; row_text and get_picks
          // recognise a value by that type.
          for (const auto& value : result->get()) store->append(Gtk::StringObject::create(value));
        } catch (...) {
          show_error(Glib::ustring::compose(_("Load table space failed: %1"),
                                            helpers::error_message(std::current_exception())));
        }
        set_root(store, ListKind::VALUES);
        m_column_value->set_title(column);
      },
      m_cancellable);
}

// Tells the tree model what lies below a row. An empty reference makes the row a leaf, while a
// list makes it expandable, even one that holds only the placeholder. Items without a meta object
// are leaves.
Glib::RefPtr<Gio::ListModel> Candidates::create_child_model(const Glib::RefPtr<Glib::ObjectBase>& item) {
  auto object = MetaItem::object_of(item);
  if (!object) return {};
  auto store = Store::create();
  if (auto schema = std::dynamic_pointer_cast<model::meta::MetaSchema>(object)) {
    if (!schema->is_filled()) {
      // Asked again whenever its row is drawn: one list, read once.
      auto pending = m_pending.find(schema.get());
      if (pending != m_pending.end()) return pending->second;
      m_pending[schema.get()] = store;
      // The fill later changes this same store in place, so a row that is already open on it gets
      // its tables without being asked again.
      fill_later(schema, store);
      return store;
    }
    for (const auto& table : schema->get_tables()) store->append(MetaItem::create(table));
    for (const auto& view : schema->get_views()) store->append(MetaItem::create(view));
  } else if (m_kind == ListKind::COLUMNS) {
    // Column lists always open their entities, whichever clause they serve.
    if (auto* table = dynamic_cast<model::meta::MetaTable*>(object.get()))
      for (const auto& column : table->get_columns()) store->append(MetaItem::create(column));
    else if (auto* view = dynamic_cast<model::meta::MetaView*>(object.get()))
      for (const auto& column : view->get_columns()) store->append(MetaItem::create(column));
  }
  // An entity outside a column list ends here as a leaf, which is what allows a plain click on it
  // to close the popover.
  if (store->get_n_items() == 0) return {};
  return store;
}

void Candidates::fill_later(const std::shared_ptr<model::meta::MetaSchema>& schema,
                            const Glib::RefPtr<Gio::ListModel>& list) {
  auto store = std::dynamic_pointer_cast<Store>(list);
  if (!m_connection || !store) return;
  store->append(MetaItem::create_placeholder());
  auto connection = m_connection;
  // Takes the current number without raising it: several schemas can be filled side by side, and
  // all their results lapse once a new list load begins.
  const unsigned generation = m_generation;
  connection->run_async<bool>(
      [connection, schema] {
        EntitySource::fill_schema(*connection, *schema);
        return true;
      },
      [this, generation, schema, store](const std::shared_ptr<vossa::foundation::AsyncResult<bool>>& result) {
        if (generation != m_generation) return;
        std::vector<Glib::RefPtr<Glib::Object>> items;
        for (const auto& table : schema->get_tables()) items.push_back(MetaItem::create(table));
        for (const auto& view : schema->get_views()) items.push_back(MetaItem::create(view));
        // Replaces the placeholder in a single change. This comes before the failure check, so
        // whatever was read before an error is still shown.
        store->splice(0, store->get_n_items(), items);
        if (result->failed())
          show_error(Glib::ustring::compose(_("Load table space failed: %1"), helpers::error_message(result->error())));
      },
      m_cancellable);
}

std::string Candidates::row_text(guint position) const {
  auto row = m_tree ? m_tree->get_row(position) : nullptr;
  if (!row) return "";
  auto item = row->get_item();
  if (auto meta = std::dynamic_pointer_cast<MetaItem>(item)) {
    // Has to come first, since the next line dereferences the item's object.
    if (meta->is_placeholder()) return _("Loading...");
    const auto& object = *meta->get_object();
    // Columns show their own name, so the entry for all columns appears with its long text and not
    // as the * in its node name.
    if (object.is_a<model::meta::MetaColumn>()) return object.get_name();
    return node_name(object);
  }
  if (auto string = std::dynamic_pointer_cast<Gtk::StringObject>(item)) return string->get_string();
  return "";
}

// Covers the rows as the tree lays them out, children of opened rows included and those of closed
// rows left out.
std::vector<std::string> Candidates::get_row_texts() const {
  std::vector<std::string> texts;
  for (guint i = 0; m_tree && i < m_tree->get_n_items(); ++i) texts.push_back(row_text(i));
  return texts;
}

void Candidates::reset(const std::string&, const std::string& customized_text) {
  m_customize.get_buffer()->set_text(customized_text);
  // set_text raises this flag through the buffer's changed signal, so it is lowered afterwards. In
  // the other order, closing an untouched popover would count as an edit.
  m_customize_changed = false;
  m_combo_aggregate.set_selected(0);
  m_selection->unselect_all();
}

void Candidates::start(Gtk::Widget* target, const std::string& page, bool show_aggregate) {
  m_target.reset(target);
  const std::string name = page.empty() ? "candidate" : page;
  m_stack.set_visible_child(name);
  if (name == "candidate") m_view_candidates.grab_focus();
  else m_customize.grab_focus();
  // Hiding the box also switches the function off, because aggregate() ignores the dropdown while
  // the box is not visible.
  m_additional.set_visible(show_aggregate);
}

bool Candidates::is_customize() const { return m_stack.get_visible_child_name() == "customize"; }

std::string Candidates::aggregate() const {
  // get_visible reads the box's own flag, not whether it is on screen, so the chosen function
  // still counts after the popover has closed.
  if (!m_additional.get_visible() || m_combo_aggregate.get_selected() == 0 ||
      m_combo_aggregate.get_selected() == GTK_INVALID_LIST_POSITION)
    return "";
  return m_list_aggregates->get_string(m_combo_aggregate.get_selected());
}

// Turns each selected row into a label, an SQL text and the identifier parts behind it. A column
// id below a node o gives the parts o and id and the label o.id; with MAX chosen, the label
// becomes MAX(o.id). On the customize page there are no picks.
std::vector<Pick> Candidates::get_picks() const {
  std::vector<Pick> picks;
  if (is_customize() || !m_tree) return picks;
  auto builder = m_connection ? m_connection->builder() : nullptr;
  // Quoting follows the connection's own rules. Without a builder an identifier's SQL is empty,
  // though its label and parts are still set.
  auto quote = [&](const std::vector<std::string>& parts) {
    return builder ? builder->quote_id_names(parts, ".") : std::string();
  };
  const std::string function = aggregate();
  auto selected = m_selection->get_selection();
  for (guint i = 0; i < selected->get_size(); ++i) {
    // Positions come in ascending order, so picks follow the list and not the order of the clicks.
    const guint position = selected->get_nth(i);
    auto row = m_tree->get_row(position);
    if (!row) continue;
    Pick pick;
    auto object = MetaItem::object_of(row->get_item());
    if (object && object->is_a<model::meta::MetaColumn>()) {
      auto parent = row->get_parent();
      auto owner = parent ? MetaItem::object_of(parent->get_item()) : nullptr;
      if (owner) pick.parts = {node_name(*owner), object->get_name()};
      else if (node_name(*object) != "*") pick.parts = {node_name(*object)};
      pick.label = owner ? pick.parts[0] + "." + pick.parts[1] : node_name(*object);
      pick.sql = pick.parts.empty() ? "*" : quote(pick.parts);
      const auto type = static_cast<model::data::DataType>(
          std::static_pointer_cast<model::meta::MetaColumn>(object)->get_data_type());
      pick.number = !pick.parts.empty() && (model::data::is_integer_type(type) || model::data::is_numeric_type(type));
    } else if (object && object->is_a<model::meta::MetaSchema>()) {
      pick.parts = {object->get_name()};
      pick.label = object->get_name();
      pick.sql = quote(pick.parts);
    } else if (object) {
      // Other objects, such as tables, go by their schema and own name, even where the row shows a
      // different node name.
      pick.parts = {object->get_schema(), object->get_name()};
      pick.label = pick.parts[0] + "." + pick.parts[1];
      pick.sql = quote(pick.parts);
    } else if (auto string = std::dynamic_pointer_cast<Gtk::StringObject>(row->get_item())) {
      // A value read from the table is data: it only ever becomes a literal.
      pick.label = string->get_string();
      // With no connection to escape the text, the literal is left empty instead of holding the
      // raw value.
      pick.sql = "'" + (m_connection ? m_connection->escape_string(pick.label) : std::string()) + "'";
    } else {
      continue;
    }
    // The function goes around the finished text, so its name stays outside the quoting.
    if (!function.empty()) {
      pick.label = function + "(" + pick.label + ")";
      pick.sql = function + "(" + pick.sql + ")";
      // A count is a number whatever it counts; the others of numbers stay numbers.
      pick.number = pick.number || function == "COUNT";
    }
    picks.push_back(std::move(pick));
  }
  return picks;
}

std::string Candidates::get_expression() const {
  if (is_customize()) {
    std::string text = m_customize.get_buffer()->get_text();
    // Line breaks are removed with no blank in their place: two picks that send_to_customize wrote
    // on separate lines after a comma come back as a,b.
    std::erase_if(text, [](char c) { return c == '\n' || c == '\r'; });
    return text;
  }
  const auto picks = get_picks();
  // No selection gives a translated word, not an empty string; an empty result of get_picks is the
  // way to detect it.
  if (picks.empty()) return _("Unknown");
  std::string text;
  // Labels are joined here, so identifiers and values appear unquoted; the quoted form is in each
  // pick's sql.
  for (const auto& pick : picks) text += (text.empty() ? "" : ",") + pick.label;
  return text;
}

void Candidates::update_page_title(const std::string& page, const std::string& title, const std::string& column_title) {
  if (auto* child = m_stack.get_child_by_name(page)) m_stack.get_page(*child)->property_title() = title;
  else vossa::foundation::LoggingService::warning(nullptr, "Failed to find child: %s", page.c_str());
  // An empty column title brings back the default heading, which also replaces a column name left
  // there by load_values_with_alias.
  if (page == "candidate") m_column_value->set_title(column_title.empty() ? _("Name") : column_title);
}

void Candidates::send_to_customize() {
  // Values as they read: the customize page is the user's text.
  std::string text;
  for (const auto& pick : get_picks()) {
    // A value has no parts and its SQL opens with a quotation mark. The * entry has no parts
    // either but fails the second test, and a value inside a function begins with the function's
    // name, so both are sent as SQL.
    const bool value = pick.parts.empty() && !pick.sql.empty() && pick.sql.front() == '\'';
    text += (text.empty() ? "" : ",\n") + (value ? pick.label : pick.sql);
  }
  // The picks must be read before this switch, because get_picks returns nothing while the
  // customize page is shown.
  m_stack.set_visible_child("customize");
  // This raises m_customize_changed through the buffer's signal, so closing the popover afterwards
  // reports the text even if nothing more is typed.
  m_customize.get_buffer()->set_text(text);
}

void Candidates::candidates_clicked_handler(int button, Gdk::ModifierType state) {
  const auto several = Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::SHIFT_MASK;
  // The press is seen before the row changes the selection, so the decision is left here for
  // selection_changed_handler: only a primary click without Control or Shift may close the
  // popover, which leaves room to gather several rows.
  m_click_picks = button == GDK_BUTTON_PRIMARY && (state & several) == Gdk::ModifierType(0);
  if (button == GDK_BUTTON_MIDDLE) send_to_customize();
  else if (button == GDK_BUTTON_SECONDARY) popdown();
}

bool Candidates::is_leaf(guint position) const {
  auto row = m_tree ? m_tree->get_row(position) : nullptr;
  if (!row) return false;
  // The placeholder cannot be expanded either, but it is nothing to choose.
  if (auto meta = std::dynamic_pointer_cast<MetaItem>(row->get_item()); meta && meta->is_placeholder()) return false;
  return !row->is_expandable();
}

void Candidates::selection_changed_handler() {
  if (!m_click_picks) return;
  // One press counts for one selection change; later changes from the keyboard or from code leave
  // the popover open.
  m_click_picks = false;
  auto selected = m_selection->get_selection();
  // A click on a row that can be expanded selects it but keeps the popover open, so its children
  // can still be reached.
  if (selected->get_size() != 1 || !is_leaf(selected->get_nth(0))) return;
  // The click is still being handled by the row.
  Glib::signal_idle().connect_once(sigc::track_obj([this] { popdown(); }, *this));
}

// Unlike a plain click, activating a row also accepts one that can be expanded. Placeholders and
// positions past the end are ignored.
void Candidates::activate_handler(guint position) {
  if (!m_tree || position >= m_tree->get_n_items()) return;
  auto row = m_tree->get_row(position);
  if (auto meta = row ? std::dynamic_pointer_cast<MetaItem>(row->get_item()) : nullptr;
      !row || (meta && meta->is_placeholder()))
    return;
  // A row that is already selected keeps the others selected with it; any other row replaces the
  // selection, as true clears the rest.
  if (!m_selection->is_selected(position)) m_selection->select_item(position, true);
  popdown();
}

bool Candidates::key_pressed_handler(guint keyval) {
  if (keyval != GDK_KEY_Escape) return false;
  // Escape closes like any other way out, so a selection or typed text is still reported and not
  // discarded.
  popdown();
  return true;
}

// Runs however the popover was closed. Without an edit or a selection there is nothing to report.
// Otherwise the target is copied now, since another start could replace m_target before the idle
// call runs.
void Candidates::popover_closed_handler() {
  if (!m_customize_changed && m_selection->get_selection()->is_empty()) return;
  // The owner rebuilds rows, perhaps the one that holds this popover: not while it is closing.
  Glib::signal_idle().connect_once(
      sigc::track_obj([this, target = m_target] { m_signal_completed.emit(target.get()); }, *this));
}

}  // namespace orvandel::interface::builder
