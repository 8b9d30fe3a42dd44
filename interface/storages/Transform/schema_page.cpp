/*
 * Compares the schemas of both sides and lets the user tick the objects to deploy. initialize()
 * runs the comparison on a worker and keeps its result in m_differences; load_rows() turns that
 * into the rows the filters allow. Position i means the same object in m_rows.model and
 * m_rows.shown, and the methods rely on that pairing. Ticks are kept between visits in the
 * wizard's options: completion() writes them and restore_selection() reads them back. Selecting a
 * row shows both definitions and the script for that one difference.
 */
#include "interface/storages/Transform/schema_page.hpp"

#include <glibmm/i18n.h>
#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/columnview.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/singleselection.h>
#include <gtkmm/togglebutton.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/storages/Transform/script_page.hpp"
#include "interface/storages/Transform/transform_assistant.hpp"
#include "interface/widgets/list_cells.hpp"
#include "interface/widgets/table_rows.hpp"
#include "marnel/meta/db_object.hpp"
#include "marnel/meta/meta_object.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/foundation/async.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/transform/deploy_script.hpp"
#include "vossa/transform/structure_synchronizer.hpp"

namespace orvandel::interface::storages::transform {

using vossa::transform::StructureSynchronizer;
using widgets::ListCells;
using widgets::TableRows;

namespace {

// The view gets its settings when the setting service is available and is created either way. The
// box owns it; the reference returned serves the page's reference members.
editor::CodeView& code_view_in(const Glib::RefPtr<Gtk::Builder>& builder, const char* box) {
  auto* view = Gtk::make_managed<editor::CodeView>();
  if (auto setting = helpers::ServiceHelper::setting()) view->initialize(setting, nullptr, true);
  view->set_language("sql");
  view->set_hexpand(true);
  view->set_vexpand(true);
  helpers::get_widget<Gtk::Box>(builder, box).append(*view);
  return *view;
}

// The action cell: the action's icon and its label.
Glib::RefPtr<Gtk::SignalListItemFactory> action_cells() {
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    box->append(*Gtk::make_managed<Gtk::Image>());
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_xalign(0);
    box->append(*label);
    item->set_child(*box);
  });
  // Finds the two widgets by their place in the box, so the casts hold just as long as setup
  // appends the image first and the label last.
  factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* box = item->get_child();
    auto row = TableRows::row_of(*item);
    if (!box || !row) return;
    static_cast<Gtk::Image*>(box->get_first_child())->set_from_icon_name(TableRows::text(*row, SchemaRows::ICON));
    static_cast<Gtk::Label*>(box->get_last_child())->set_text(TableRows::text(*row, SchemaRows::ACTION));
  });
  return factory;
}

std::string icon_of(const SchemaRows::Difference& difference) {
  std::string kind = SchemaRows::kind_of(difference);
  // Lower-cases by ASCII rules, so icon names do not depend on the user's locale: a kind "View"
  // gives "orvandel-object-view".
  for (auto& c : kind) c = static_cast<char>(g_ascii_tolower(c));
  return "orvandel-object-" + kind;
}

}  // namespace

SchemaPage::SchemaPage(TransformAssistant& wizard)
    : SchemaPage(wizard, helpers::create_builder("/app/gtk/Storages/Transform/schema.ui")) {}

// Takes the builder as a parameter so that the reference members can be bound from it before the
// body runs.
SchemaPage::SchemaPage(TransformAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder)
    : BasePage(wizard),
      view_tables(helpers::get_widget<Gtk::ColumnView>(builder, "view_tables")),
      view_source(code_view_in(builder, "source_editor")),
      view_target(code_view_in(builder, "target_editor")),
      view_script(code_view_in(builder, "script_editor")),
      source_name(helpers::get_widget<Gtk::Label>(builder, "source_name")),
      target_name(helpers::get_widget<Gtk::Label>(builder, "target_name")),
      m_transform(wizard),
      m_source_icon(helpers::get_widget<Gtk::Image>(builder, "source_icon")),
      m_target_icon(helpers::get_widget<Gtk::Image>(builder, "target_icon")) {
  m_title = _("Schema preview");
  append(helpers::get_widget<Gtk::Widget>(builder, "root"));
  // Built from no differences, so that a model exists for the selection, and m_rows is usable,
  // before the first comparison.
  m_rows = SchemaRows::build({}, SchemaRows::ALL);
  selection = Gtk::SingleSelection::create(m_rows.model);
  selection->set_autoselect(false);
  selection->set_can_unselect(true);
  view_tables.set_model(selection);
  helpers::get_object<Gtk::ColumnViewColumn>(builder, "column_selection")
      ->set_factory(ListCells::toggle(SchemaRows::SELECTION, [](model::data::RowModel& row, std::size_t, bool active) {
        TableRows::set_flag(row, SchemaRows::SELECTION, active);
      }));
  helpers::get_object<Gtk::ColumnViewColumn>(builder, "column_type")->set_factory(ListCells::label(SchemaRows::TYPE));
  helpers::get_object<Gtk::ColumnViewColumn>(builder, "column_source")
      ->set_factory(ListCells::label(SchemaRows::SOURCE));
  helpers::get_object<Gtk::ColumnViewColumn>(builder, "column_action")->set_factory(action_cells());
  helpers::get_object<Gtk::ColumnViewColumn>(builder, "column_target")
      ->set_factory(ListCells::label(SchemaRows::TARGET));
  selection->property_selected().signal_changed().connect([this] {
    const guint position = selection->get_selected();
    // A cleared selection does not get here, so the editors keep showing the last object.
    if (position != GTK_INVALID_LIST_POSITION) show_object(position);
  });
  // The order must match the bits in filter_mask(), which pairs buttons and bits by index.
  for (const char* name : {"insert", "update", "delete", "identical"}) {
    auto* button = &helpers::get_widget<Gtk::ToggleButton>(builder, name);
    m_filters.push_back(button);
    button->signal_toggled().connect([this] { toolbar_button_clicked(); });
  }
  auto& group = helpers::get_widget<Gtk::DropDown>(builder, "group");
  group.property_selected().signal_changed().connect([&group] {
    vossa::foundation::LoggingService::debug(nullptr, "drop_group_selected_handler: %u", group.get_selected());
  });
  // When the wizard announces a change, the ticks recorded in its options are put on the listed
  // rows again.
  wizard.signal_changed().connect([this] { restore_selection(); });
}

SchemaPage::~SchemaPage() = default;

// Null when the wizard's engine is of another kind or there is none; callers check for that.
std::shared_ptr<StructureSynchronizer> SchemaPage::synchronizer() const {
  return std::dynamic_pointer_cast<StructureSynchronizer>(m_transform.get_transformer());
}

// Joins the bits of the pressed buttons: Insert and Delete on give INSERT | DELETE, and no button
// on gives 0.
int SchemaPage::filter_mask() const {
  static const int bits[] = {SchemaRows::INSERT, SchemaRows::UPDATE, SchemaRows::DELETE, SchemaRows::IDENTICAL};
  int mask = 0;
  for (std::size_t i = 0; i < m_filters.size(); ++i)
    if (m_filters[i]->get_active()) mask |= bits[i];
  return mask;
}

// Without a structure synchroniser the page lists what m_differences holds and completes at once.
// Otherwise it completes when the worker's result has come back.
void SchemaPage::initialize() {
  auto engine = synchronizer();
  if (!engine) {
    load_rows(filter_mask());
    restore_selection();
    m_state = PageState::COMPLETED;
    return;
  }
  // A second call while a comparison is running does nothing, so two workers never use the engine
  // at the same time from here.
  if (get_busy()) return;
  m_state = PageState::INITIALIZED;
  // Both whole catalogues are read: the window keeps going meanwhile.
  begin_busy(_("Comparing the schemas of both sides..."));
  // Captured by the worker's function along with the engine pointer, so both last until that
  // function is done, whatever becomes of the page.
  auto holds = m_transform.keep_connections();
  using Differences = std::vector<StructureSynchronizer::Difference>;
  vossa::foundation::run_async<Differences>(
      [engine, holds] {
        // Made anew for the databases chosen now; the comparison then reads nothing again.
        engine->initialize();
        // The order matters: differences() is read after preview() has made the comparison, all of
        // it on the worker.
        engine->preview();
        return engine->differences();
      },
      [this](const std::shared_ptr<vossa::foundation::AsyncResult<Differences>>& result) {
        // Comes before get(), which throws the worker's error, so the busy state ends on failure
        // too.
        end_busy();
        try {
          // When get() throws, the assignment does not take place and m_differences keeps its
          // former content.
          m_differences = result->get();
        } catch (const Glib::Error& error) {
          // The previous comparison, if any, stays listed.
          dialogs::MessageBox::error(*this, _("Failed to load meta data"), error.what());
        } catch (const std::exception& error) {
          dialogs::MessageBox::error(*this, _("Failed to load meta data"), error.what());
        }
        // Fresh rows come first, then the ticks from the options are set on them; in the other
        // order the ticks would go to the model being replaced.
        load_rows(filter_mask());
        restore_selection();
        m_state = PageState::COMPLETED;
      },
      G_PRIORITY_DEFAULT_IDLE, get_cancellable());
}

// Replaces rows and model together, which keeps m_rows.shown and the model in step, and points the
// selection at the new model. m_differences stays whole, so changing a filter reads no database.
void SchemaPage::load_rows(int mask) {
  m_rows = SchemaRows::build(m_differences, mask);
  selection->set_model(m_rows.model);
}

void SchemaPage::toolbar_button_clicked() { load_rows(filter_mask()); }

void SchemaPage::set_selected(guint position, bool selected) {
  if (position >= m_rows.model->get_n_rows()) return;
  TableRows::set_flag(*m_rows.model->get_row(position), SchemaRows::SELECTION, selected);
  // Reports the row as replaced by itself, which makes the view bind its cells again and show the
  // new tick.
  m_rows.model->notify_items_changed(position, 1, 1);
}

// Sets ticks but never clears one. The presence of the key decides; the stored value is not read.
void SchemaPage::restore_selection() {
  const auto& options = m_wizard.get_options();
  for (guint i = 0; i < m_rows.shown.size(); ++i)
    if (options.count(SchemaRows::option_key(m_rows.shown[i]))) set_selected(i, true);
}

void SchemaPage::show_object(guint position) {
  // Guards against a position beyond the rows listed now.
  if (position >= m_rows.shown.size()) return;
  const auto& difference = m_rows.shown[position];
  const std::string icon = icon_of(difference);
  // The name goes into markup, where a raw "<" or "&" would break parsing: "a<b" has to arrive as
  // "a&lt;b".
  const std::string name = Glib::Markup::escape_text(difference.name);
  m_source_icon.set_from_icon_name(icon);
  source_name.set_markup("<b>" + name + "</b>");
  m_target_icon.set_from_icon_name(icon);
  target_name.set_markup("<b>" + name + "</b>");
  // Gives an empty text when the connection, its builder or the object is missing, so a side that
  // lacks the object shows a blank editor. The object parameter is generic to accept either side's
  // pointer.
  auto create_of = [](const TransformAssistant::Connection& connection, const auto& object) {
    auto builder = connection ? connection->builder() : nullptr;
    return builder && object ? builder->build_create(*object, true) : std::string();
  };
  view_source.set_text(create_of(m_transform.get_server_source(), difference.source));
  view_target.set_text(create_of(m_transform.get_server_target(), difference.target));
  std::string patch;
  // Builds the statements for this difference alone, whether or not it is ticked. Without an
  // engine or a target connection the script stays empty.
  if (auto engine = synchronizer(); engine && m_transform.get_server_target())
    patch = vossa::transform::DeployScript::statements(engine->script_of(difference));
  view_script.set_text(patch);
}

// Brings the options in line with the listed rows. Entries of objects that the filters hide are
// neither added nor removed.
void SchemaPage::completion() {
  auto& options = m_wizard.get_options();
  for (guint i = 0; i < m_rows.shown.size(); ++i) {
    auto row = m_rows.model->get_row(i);
    // An object ticked on an earlier visit and unticked now must not be deployed after all.
    if (!TableRows::flag(*row, SchemaRows::SELECTION)) {
      options.erase(SchemaRows::option_key(m_rows.shown[i]));
      continue;
    }
    // The value joins three cell texts with colons: source "t1", action "Update" and target "t1"
    // give "t1:Update:t1". An entry from an earlier visit is overwritten.
    options[SchemaRows::option_key(m_rows.shown[i])] = TableRows::text(*row, SchemaRows::SOURCE) + ":" +
                                                       TableRows::text(*row, SchemaRows::ACTION) + ":" +
                                                       TableRows::text(*row, SchemaRows::TARGET);
  }
  // A script generated earlier may not match the objects ticked now.
  if (m_transform.script_page) m_transform.script_page->invalidate();
  BasePage::completion();
}

}  // namespace orvandel::interface::storages::transform
