/*
 * Shows a tree of schemas with their tables and views, and turns the selected rows into quoted
 * names for dragging. initialize puts a placeholder into the list, reads the schemas on the
 * connection's worker and, back in its callback, replaces the placeholder with a tree model.
 * drag_text then looks up the selected positions in that tree. A generation number decides which
 * load may change the view, and one cancellable serves all loads.
 */
#include "interface/builder/entity_view.hpp"

#include <giomm/liststore.h>
#include <glibmm/i18n.h>
#include <gtkmm/bitset.h>
#include <gtkmm/columnview.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/image.h>
#include <gtkmm/inscription.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treelistmodel.h>
#include <gtkmm/treelistrow.h>
#include <gtkmm/window.h>

#include "interface/builder/entity_source.hpp"
#include "interface/contracts/meta_item.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/action_helper.hpp"
#include "interface/helpers/error_message.hpp"
#include "interface/helpers/popover_parent.hpp"
#include "interface/helpers/tree_view_helper.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_view.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::interface::builder {

namespace {

using contracts::MetaItem;
using Store = Gio::ListStore<Glib::Object>;

}  // namespace

// The builder is made here and passed on because the reference m_entities must be bound to one of
// its widgets in the initializer list.
EntityView::EntityView() : EntityView(helpers::create_builder("/app/gtk/Builder/entity.ui")) {}

EntityView::EntityView(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelBuilderEntityView"),
      Gtk::Box(Gtk::Orientation::VERTICAL),
      m_entities(helpers::get_widget<Gtk::ColumnView>(builder, "entities")),
      m_cancellable(Gio::Cancellable::create()) {
  set_hexpand(true);
  set_vexpand(true);
  append(helpers::get_widget<Gtk::ScrolledWindow>(builder, "root"));
  // This selection object stays for the view's life; initialize only exchanges the list inside it,
  // so the column view needn't be told of a new model.
  m_selection = Gtk::MultiSelection::create(Store::create());
  m_entities.set_model(m_selection);
  auto factory =
      helpers::tree_row_factory([](const Glib::RefPtr<Gtk::TreeListRow>& row, guint, helpers::TreeRowCell& cell) {
        // A row without an object is the placeholder, which gets the loading icon and text.
        auto object = row ? MetaItem::object_of(row->get_item()) : nullptr;
        cell.set_icon(object ? EntitySource::icon_name(object.get()) : "content-loading-symbolic");
        cell.set_text(object ? object->get_name() : std::string(_("Loading...")));
      });
  auto column = Gtk::ColumnViewColumn::create(_("Name"), factory);
  column->set_resizable(true);
  column->set_expand(true);
  m_entities.append_column(column);

  helpers::add_text_drag_source(m_entities, [this] { return drag_text(); });
  helpers::cancel_on_destroy(GTK_WIDGET(gobj()), m_cancellable->gobj());
}

// The callback of a running load holds a plain `this`, and the cancellable passed to run_async
// ties that load to the view's life.
EntityView::~EntityView() { m_cancellable->cancel(); }

void EntityView::show_error(const std::string& text) {
  dialogs::MessageBox::error(helpers::ActionHelper::main_window(), text, "");
}

// May be called again at any time to read anew. A null connection leaves the view as it was.
void EntityView::initialize(const Connection& connection) {
  g_return_if_fail(connection != nullptr);
  m_connection = connection;
  m_loading = true;
  // With two calls in a row the loads carry 1 and 2. The result of load 1 finds m_generation at 2
  // and returns before it touches the list or m_loading, so the view counts as loading until load
  // 2 is done.
  const unsigned generation = ++m_generation;
  auto loading = Store::create();
  loading->append(MetaItem::create_placeholder());
  m_selection->set_model(loading);
  // The worker's function holds its own copy of the shared pointer, which keeps the connection
  // alive during the read, and it touches no widget.
  connection->run_async<EntitySource::Schemas>(
      [connection] { return EntitySource::load_schemas(*connection, "", false); },
      [this, generation](const std::shared_ptr<vossa::foundation::AsyncResult<EntitySource::Schemas>>& result) {
        if (generation != m_generation) return;
        m_loading = false;
        auto store = Store::create();
        std::string fill_error;
        // An error of the worker comes out of get here. The store then stays empty, and an empty
        // tree takes the placeholder's place below.
        try {
          const auto schemas = result->get();
          for (const auto& schema : schemas.schemas) store->append(MetaItem::create(schema));
          fill_error = schemas.fill_error;
        } catch (...) {
          show_error(Glib::ustring::compose(_("Load table space failed: %1"),
                                            helpers::error_message(std::current_exception())));
        }
        // The false turns passthrough off, so the items of the model are TreeListRow objects, as
        // the cell factory and drag_text expect. The true opens each schema at once.
        m_tree = Gtk::TreeListModel::create(
            store,
            [](const Glib::RefPtr<Glib::ObjectBase>& item) -> Glib::RefPtr<Gio::ListModel> {
              auto object = MetaItem::object_of(item);
              auto* schema = dynamic_cast<model::meta::MetaSchema*>(object.get());
              // No child model makes the row a leaf without an expander. This holds for tables and
              // views, which fail the cast, and for a schema that has neither.
              if (!schema || (schema->get_tables().empty() && schema->get_views().empty())) return {};
              auto children = Store::create();
              // The children come from the schema as the worker filled it, so opening a row needs
              // no further read.
              for (const auto& table : schema->get_tables()) children->append(MetaItem::create(table));
              for (const auto& view : schema->get_views()) children->append(MetaItem::create(view));
              return children;
            },
            false, true);
        m_selection->set_model(m_tree);
        // The tree shows what the failed fill read.
        if (!fill_error.empty()) show_error(fill_error);
      },
      m_cancellable);
}

// Until a first load is done there is no tree and the text is empty. Selecting orders and items in
// schema shop gives "`shop`.`orders`,`shop`.`items`".
std::string EntityView::drag_text() const {
  if (!m_tree || !m_connection) return "";
  auto builder = m_connection->builder();
  if (!builder) return "";
  std::string text;
  auto selected = m_selection->get_selection();
  // The bitset gives positions in ascending order, so the names follow the list, not the order in
  // which they were clicked.
  for (guint i = 0; i < selected->get_size(); ++i) {
    auto row = m_tree->get_row(selected->get_nth(i));
    auto object = row ? MetaItem::object_of(row->get_item()) : nullptr;
    // A selected schema is skipped and doesn't stand for its tables; those must be selected
    // themselves.
    if (!object || object->is_a<model::meta::MetaSchema>()) continue;
    // Names go where SQL is written: quoted.
    text += (text.empty() ? "" : ",") + builder->quote_id_names({object->get_schema(), object->get_name()}, ".");
  }
  return text;
}

}  // namespace orvandel::interface::builder
