/*
 * Shows an editable model diagram: a canvas that scrolls over its sheet, with a context menu and a
 * list of nodes that the canvas is given too. Edits change that list and the matching table and
 * view descriptions in the dataset, then redraw and emit a change signal. Files go through an
 * archive with a working folder; loading and saving finish their work on a newly opened archive
 * before it replaces the current one, so a failure leaves the current one in use. Backups take a
 * separate path through a temporary file and pass errors on to the caller instead of showing them.
 */
#include "interface/model/diagram.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/i18n.h>
#include <glibmm/miscutils.h>
#include <glibmm/ustring.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/grid.h>
#include <gtkmm/scrollbar.h>

#include "interface/contracts/irecoverable.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/action_helper.hpp"
#include "interface/helpers/popover_parent.hpp"
#include "interface/helpers/style_helper.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/model/export.hpp"
#include "interface/model/image.hpp"
#include "interface/model/line.hpp"
#include "interface/model/model_clipboard.hpp"
#include "interface/model/relation.hpp"
#include "interface/model/serialization.hpp"
#include "interface/model/table.hpp"
#include "interface/model/view.hpp"
#include "marnel/core/regular_file.hpp"
#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_view.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::model {

namespace meta = ::orvandel::model::meta;

Diagram::Diagram()
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      m_nodes(std::make_shared<NodeList>()),
      m_dataset(meta::MetaDatabase::create_with_name("")) {
  m_dataset->append("default");
  // The canvas gets the very list this class edits, which is why the loaders replace the list's
  // contents and do not point m_nodes at another list.
  m_canvas = Gtk::make_managed<Canvas>(m_nodes, true);
  m_canvas->signal_node_create_request().connect(
      [this](NodeKind kind, Gtk::GestureClick*, int, double x, double y) { create_node(kind, x, y); });
  m_canvas->signal_node_delete_request().connect([this](NodeKind kind) { delete_nodes(kind); });
  m_canvas->signal_edited().connect([this] {
    // A node moved past the sheet's edge makes the sheet larger.
    grow_to_fit();
    m_signal_changed.emit();
  });

  auto click = Gtk::GestureClick::create();
  // Zero listens to all buttons; press() needs the right one for the menu as well as the left.
  click->set_button(0);
  // The handler holds a plain pointer to the gesture: a counted reference kept in the gesture's
  // own handler would keep it alive for good.
  click->signal_pressed().connect([this, click = click.get()](int n_press, double x, double y) {
    // The gesture reports widget positions, while press() and the nodes work in sheet positions,
    // which differ once the canvas is scrolled.
    press(n_press, m_canvas->sheet_x(x), m_canvas->sheet_y(y), click->get_current_button(),
          click->get_current_event_state());
  });
  m_canvas->add_controller(click);

  // The canvas scrolls itself over its sheet; the bars show where.
  auto* grid = Gtk::make_managed<Gtk::Grid>();
  grid->set_hexpand(true);
  grid->set_vexpand(true);
  grid->attach(*m_canvas, 0, 0);
  grid->attach(*Gtk::make_managed<Gtk::Scrollbar>(m_canvas->get_vadjustment(), Gtk::Orientation::VERTICAL), 1, 0);
  grid->attach(*Gtk::make_managed<Gtk::Scrollbar>(m_canvas->get_hadjustment(), Gtk::Orientation::HORIZONTAL), 0, 1);
  append(*grid);

  m_canvas_menu = helpers::shared_menu("/app/gtk/Objects/Model/menu.ui", "canvas_menu");
  m_node_menu = helpers::shared_menu("/app/gtk/Objects/Model/menu.ui", "node_menu");
  m_popover.set_has_arrow(false);
  helpers::attach_popover(GTK_WIDGET(m_popover.gobj()), GTK_WIDGET(m_canvas->gobj()));
  m_canvas->grab_focus();
}

Diagram::~Diagram() {
  // The working folder goes with the model, also when its page was never closed on its own.
  if (!m_archive) return;
  // An exception leaving a destructor would end the program. The error is logged and not shown, as
  // a message box would need this widget for its parent.
  try {
    m_archive->close();
  } catch (const Glib::Error& error) {
    vossa::foundation::LoggingService::warning(nullptr, "Failed to close model: %s", error.what());
  }
}

void Diagram::set_filename(const std::string& filename) { m_filename = filename; }

std::shared_ptr<meta::MetaSchema> Diagram::default_schema() {
  for (const auto& schema : m_dataset->get_schemas())
    if (schema && schema->get_name() == "default") return schema;
  // Reached after a load, which empties the schemas: the default one is made again when a node is
  // next created or deleted.
  return m_dataset->append("default");
}

// The format must hold exactly one %s, in its translations too, since the message is its only
// argument.
void Diagram::show_error(const char* format, const std::string& message) {
  gchar* text = g_strdup_printf(format, message.c_str());
  dialogs::MessageBox::error(this, text, "");
  g_free(text);
}

void Diagram::create_node(NodeKind kind, double x, double y) {
  const std::string nick = node_kind_to_string(kind);
  // The number is one more than the nodes of this kind whose name starts with "New ": with two of
  // them the next is 3.
  int count = 1;
  for (const auto& node : *m_nodes)
    if (node && node->get_kind() == kind && node->get_name().rfind("New ", 0) == 0) ++count;
  NodePtr node = Node::factory_model(kind);
  // Together with the reset of the other nodes below, this leaves the new node as the only one
  // focused.
  node->set_mode(NodeMode::FOCUSED);
  node->set_name("New " + nick + " " + std::to_string(count));
  node->initialize(m_canvas, x, y);
  if (auto image = std::dynamic_pointer_cast<Image>(node)) {
    // The weak pointer keeps the file choice from holding on to a picture deleted in the meantime;
    // in that case, or when no path is chosen, nothing is set.
    std::weak_ptr<Image> weak = image;
    helpers::ActionHelper::load_image_file(this, [weak, canvas = m_canvas](const std::string& path) {
      auto held = weak.lock();
      if (!held || path.empty()) return;
      held->set_filename(path);
      if (held->canvas == canvas) canvas->notify_edited();
    });
  }
  m_nodes->push_back(node);
  auto schema = default_schema();
  // The schema gets the same description object the node holds, so delete_nodes() can find it
  // again by pointer.
  if (auto table = std::dynamic_pointer_cast<Table>(node); table && table->get_meta())
    schema->get_tables().push_back(table->get_meta());
  if (auto view = std::dynamic_pointer_cast<View>(node); view && view->get_meta())
    schema->get_views().push_back(view->get_meta());
  for (const auto& other : *m_nodes)
    if (other && other != node) other->reset_mode();
  // Lower z-indexes come first. The sort is stable, so the new node stays behind the existing ones
  // of its own level in the list.
  std::stable_sort(m_nodes->begin(), m_nodes->end(),
                   [](const NodePtr& a, const NodePtr& b) { return a->get_zindex() < b->get_zindex(); });
  helpers::StyleHelper::update_cursor_with_standard(*m_canvas, "default");
  m_canvas->queue_draw();
  m_signal_changed.emit();
}

// UNKNOWN stands for the focused nodes; another kind removes all nodes of that kind, focused or
// not.
void Diagram::delete_nodes(NodeKind kind) {
  auto schema = default_schema();
  bool deleted = false;
  // The walk runs backwards so that erasing does not upset it: with A, B, C, erasing B leaves the
  // iterator at C, and the next step down reaches A.
  for (auto it = m_nodes->end(); it != m_nodes->begin();) {
    --it;
    const NodePtr& node = *it;
    const bool gone = kind == NodeKind::UNKNOWN ? node->has_mode(NodeMode::FOCUSED) : node->get_kind() == kind;
    if (!gone) continue;
    // The descriptions must go before the node is erased, because `node` refers to the list entry
    // itself.
    if (auto table = std::dynamic_pointer_cast<Table>(node)) std::erase(schema->get_tables(), table->get_meta());
    if (auto view = std::dynamic_pointer_cast<View>(node)) std::erase(schema->get_views(), view->get_meta());
    // Otherwise the diagram would hold on to the deleted node and compare the next press with it.
    if (m_pressed == node) m_pressed.reset();
    it = m_nodes->erase(it);
    deleted = true;
  }
  m_canvas->queue_draw();
  if (deleted) m_signal_changed.emit();
}

void Diagram::delete_node_focused() { delete_nodes(NodeKind::UNKNOWN); }

void Diagram::press(int, double x, double y, unsigned button, Gdk::ModifierType state) {
  NodePtr node = m_canvas->get_node_at_pointer(x, y);
  // With Control held, the pressed node stays as it was and no signal goes out. A press on the
  // empty sheet counts as a change to null if a node was pressed before.
  if ((state & Gdk::ModifierType::CONTROL_MASK) != Gdk::ModifierType::CONTROL_MASK && node != m_pressed) {
    m_pressed = node;
    m_signal_node_changed.emit(node);
  }
  if (button != 3) return;
  m_popover.set_menu_model(node ? m_node_menu : m_canvas_menu);
  // Sent before the popover opens, so that handlers can still prepare for the node, which is null
  // over the empty sheet.
  m_signal_menu_opening.emit(node, ModelClipboard::node_pasteable(*m_canvas));
  // Back from sheet to widget positions, since the popover points at a place in the canvas widget.
  Gdk::Rectangle at(static_cast<int>(m_canvas->widget_x(x)), static_cast<int>(m_canvas->widget_y(y)), 0, 0);
  m_popover.set_pointing_to(at);
  m_popover.popup();
}

void Diagram::grow_to_fit() {
  // Starting from the present size means the sheet only grows. A node at 780 with a width of 100
  // needs 780 + 100 + 50 = 930, so a sheet 800 wide becomes 930.
  int width = m_canvas->get_content_width(), height = m_canvas->get_content_height();
  for (const auto& node : *m_nodes) {
    width = std::max(width, static_cast<int>(node->get_left() + node->get_width() + 50));
    height = std::max(height, static_cast<int>(node->get_top() + node->get_height() + 50));
    if (auto* line = dynamic_cast<Line*>(node.get()))
      for (const auto& point : line->get_points()) {
        width = std::max(width, static_cast<int>(point.x + 50));
        height = std::max(height, static_cast<int>(point.y + 50));
      }
  }
  m_canvas->set_content_size(width, height);
}

bool Diagram::load_from_file(const std::string& filename) {
  if (filename.empty()) return false;
  std::shared_ptr<IModelFile> archive;
  // The nodes are read into a list of their own, so a file that fails to load leaves the diagram's
  // nodes and dataset alone.
  NodeList nodes;
  try {
    archive = IModelFile::open(filename);
    nodes = archive->load(m_canvas);
  } catch (const Glib::Error& error) {
    show_error(_("Failed to load model: %s"), error.what());
    m_canvas->queue_draw();
    return false;
  }
  switch_archive(archive);
  m_pressed.reset();
  *m_nodes = std::move(nodes);
  m_dataset->get_schemas().clear();
  grow_to_fit();
  m_canvas->queue_draw();
  m_signal_file_changed.emit(filename);
  return true;
}

// Apart from the empty name, a failure is both shown and, if `failure` is given, handed back as
// text.
bool Diagram::save_to_file(const std::string& filename, std::string* failure) {
  if (filename.empty()) return false;
  std::shared_ptr<IModelFile> archive;
  bool same = false, existed = false;
  try {
    archive = IModelFile::open(filename);
    // Both flags are taken before the save, which may itself create the working folder. They tell
    // the error path whether the folder is in use by the current archive or was there before; only
    // when neither holds may it be closed.
    same = m_archive && m_archive->get_working_folder() == archive->get_working_folder();
    existed = archive->is_opened();
    archive->save(*m_nodes);
  } catch (const Glib::Error& error) {
    // A folder made for this attempt alone goes again.
    if (archive && !same && !existed) {
      try {
        archive->close();
      } catch (const Glib::Error&) {
      }
    }
    if (failure) *failure = error.what();
    show_error(_("Failed to save model: %s"), error.what());
    return false;
  }
  switch_archive(archive);
  m_signal_file_changed.emit(filename);
  return true;
}

void Diagram::save_to_archive() {
  if (!m_archive) return;
  // Errors are not caught here as they are in save_to_file(); the caller has to handle them.
  m_archive->save(*m_nodes);
  m_canvas->set_image_folder(m_archive->get_working_folder());
}

void Diagram::adopt_file(const std::string& filename) {
  // The archive is opened before switch_archive() runs, so if opening throws, the current one
  // stays. An empty name leaves the diagram without an archive.
  switch_archive(filename.empty() ? nullptr : IModelFile::open(filename));
}

std::string Diagram::write_backup(const std::string& folder) {
  // Succeeds as well when the folder is already there; a new one is open to its owner only.
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
    throw Glib::Error(G_FILE_ERROR, g_file_error_from_errno(errno), "Cannot create " + folder);
  NodeList copies;
  // The archive is given copies, not the nodes on the canvas; a node that yields no copy is left
  // out.
  for (const auto& node : *m_nodes)
    if (auto copy = Serialization::copy_node(*node, nullptr, m_canvas->get_image_folder())) copies.push_back(copy);
  // The X's are replaced in place, so `temp` then holds the real name. The descriptor only serves
  // to create the file and is closed at once, since the archive opens it by name.
  std::string temp = Glib::build_filename(folder, ".orvandel-model-XXXXXX.ydm");
  const int fd = g_mkstemp_full(temp.data(), O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) throw Glib::Error(G_FILE_ERROR, g_file_error_from_errno(errno), "Cannot create a file in " + folder);
  ::close(fd);
  auto archive = IModelFile::open(temp);
  std::string content;
  try {
    // The model's own name goes in with the nodes; load_backup() takes a source name back out of
    // the archive.
    archive->save(copies, m_filename);
    archive->close();
    content = orvandel::model::core::RegularFile::read(temp);
  } catch (...) {
    // An error from this close is swallowed so that the first one reaches the caller, after the
    // temporary file is removed.
    try {
      archive->close();
    } catch (const Glib::Error&) {
    }
    g_unlink(temp.c_str());
    throw;
  }
  g_unlink(temp.c_str());
  return contracts::IRecoverable::write_backup(folder, "orvandel-model-", ".ydm", content);
}

void Diagram::load_backup(const std::string& backup) {
  auto archive = IModelFile::open(backup);
  std::string source;
  // Opening and loading can throw to the caller, and they come before any change to the diagram.
  NodeList nodes = archive->load(m_canvas, &source);
  // The pictures are read: the backup's folder can go with the backup.
  try {
    archive->close();
  } catch (const Glib::Error&) {
  }
  m_pressed.reset();
  *m_nodes = std::move(nodes);
  m_dataset->get_schemas().clear();
  // A backup without a source name leaves the present one. The diagram then works on that file's
  // archive and not on the backup's.
  if (!source.empty()) m_filename = source;
  adopt_file(m_filename);
  grow_to_fit();
  m_canvas->queue_draw();
}

void Diagram::switch_archive(std::shared_ptr<IModelFile> archive) {
  // The old working folder goes, unless the new archive works in the same one.
  const bool same = m_archive && archive && m_archive->get_working_folder() == archive->get_working_folder();
  if (m_archive && !same) {
    try {
      m_archive->close();
    } catch (const Glib::Error& error) {
      // The failure is reported, but the switch goes ahead.
      show_error(_("Failed to close model: %s"), error.what());
    }
  }
  m_archive = std::move(archive);
  // Without a new archive the canvas keeps the image folder it had.
  if (m_archive) m_canvas->set_image_folder(m_archive->get_working_folder());
}

bool Diagram::export_file(const std::string& filename) {
  // Only the comparison uses lower case: "Plan.SVG" is exported as SVG under the name as given. An
  // ending not listed returns false without a message.
  const std::string lower = Glib::ustring(filename).lowercase();
  auto ends = [&](const char* suffix) {
    const std::string s = suffix;
    // The length is checked first because the subtraction is unsigned and would wrap for a name
    // shorter than the suffix.
    return lower.size() >= s.size() && lower.compare(lower.size() - s.size(), s.size(), s) == 0;
  };
  Export exporter(*m_canvas);
  try {
    if (ends(".svg")) exporter.to_svg(filename);
    else if (ends(".png")) exporter.to_png(filename, true);
    else if (ends(".pdf")) exporter.to_pdf(filename);
    else return false;
  } catch (const Glib::Error& error) {
    show_error(_("Failed to export model: %s"), error.what());
    return false;
  }
  return true;
}

void Diagram::import_from_model(const std::shared_ptr<meta::MetaDatabase>& database) {
  g_return_if_fail(database != nullptr);
  double x0 = 50, y0 = 50;
  for (const auto& node : *m_nodes) {
    // New boxes start to the right of the existing ones: a node at 300 with a width of 200 moves
    // the start to 550.
    x0 = std::max(x0, node->get_left() + node->get_width() + 50);
    y0 = std::max(y0, node->get_top());
  }
  const int width = m_canvas->get_content_width(), height = m_canvas->get_content_height();
  // Where a box 200 wide would pass the sheet's edge, the import starts at the left in a lower
  // row: on a sheet 800 wide, a start at 650 becomes 50, with y raised by 280.
  if (x0 + 200 > width) {
    x0 = 50;
    y0 += 280;
  }
  // The count sets the row length: 5 boxes give 5 columns, 30 give 8, 100 give 10, and none still
  // gives 1.
  std::size_t count = 0;
  for (const auto& schema : database->get_schemas())
    if (schema) count += schema->get_tables().size() + schema->get_views().size();
  // Rows about as long as the layout is high, so that the picture of even a large schema stays
  // within what an export can draw.
  const std::size_t columns = std::max<std::size_t>(
      1, std::max(std::min<std::size_t>(count, 8), static_cast<std::size_t>(std::ceil(std::sqrt(count)))));
  double w = width, h = height;
  double x = x0, y = y0;
  std::size_t in_row = 0;
  // Keyed by schema and name, so tables of the same name in two schemas stay apart when the
  // foreign keys are looked up.
  std::map<std::pair<std::string, std::string>, NodePtr> placed;
  // The entity needs its name before this runs, because the lookup key is taken from it.
  auto place = [&](const std::shared_ptr<Entity>& entity, const std::string& schema_name) {
    if (in_row == columns) {
      x = x0;
      y += 280;
      in_row = 0;
    }
    entity->initialize(m_canvas, x, y);
    m_nodes->push_back(entity);
    placed[{schema_name, entity->get_name()}] = entity;
    x += entity->get_width() + 50;
    ++in_row;
    w = std::max(w, x + entity->get_width() + 50);
    h = std::max(h, y + entity->get_height() + 50);
  };
  // Gathered so that relations are made only once all boxes are placed; a key may refer to a table
  // that comes later.
  std::vector<std::pair<std::shared_ptr<meta::MetaTable>, std::string>> tables;
  for (const auto& schema : database->get_schemas()) {
    if (!schema) continue;
    // The dataset takes the schema object itself, so the diagram and the database given share it
    // from now on.
    m_dataset->get_schemas().push_back(schema);
    for (const auto& meta_table : schema->get_tables()) {
      if (!meta_table) continue;
      auto node = Table::create();
      node->set_name(meta_table->get_name());
      node->set_schema(schema->get_name());
      node->set_meta(meta_table);
      place(node, schema->get_name());
      tables.emplace_back(meta_table, schema->get_name());
    }
    for (const auto& meta_view : schema->get_views()) {
      if (!meta_view) continue;
      auto node = View::create();
      node->set_name(meta_view->get_name());
      node->set_schema(schema->get_name());
      node->set_meta(meta_view);
      place(node, schema->get_name());
    }
  }
  // A relation for each foreign key between imported tables, from the referencing box to the
  // referenced one.
  for (const auto& [meta_table, schema_name] : tables) {
    for (const auto& constraint : meta_table->get_constraints()) {
      auto key = std::dynamic_pointer_cast<meta::MetaForeignKey>(constraint);
      if (!key) continue;
      auto source = placed.find({schema_name, meta_table->get_name()});
      // A key that names no schema is taken to refer to one in its own table's schema.
      auto target = placed.find(
          {key->get_refer_schema().empty() ? schema_name : key->get_refer_schema(), key->get_refer_table()});
      // A key whose target was not imported gets no relation.
      if (source == placed.end() || target == placed.end()) continue;
      const Node& from = *source->second;
      const Node& to = *target->second;
      auto relation = model::Relation::create();
      relation->set_name(key->get_name());
      relation->set_schema(schema_name);
      relation->set_entity_source(meta_table->get_name());
      relation->set_entity_target(key->get_refer_table());
      relation->set_field_source(key->get_local_columns());
      relation->set_field_target(key->get_refer_columns());
      // Many rows, or none, may refer to one row, so the "many" end lies at the referencing table
      // and the "one" end at the referenced one.
      relation->set_arrow_begin(ArrowKind::ZERO_MANY);
      relation->set_arrow_end(ArrowKind::ONE_ONE);
      relation->set_zindex(40);
      relation->initialize(m_canvas, from.get_left(), from.get_top());
      relation->route(from, to);
      m_nodes->push_back(relation);
    }
  }
  std::stable_sort(m_nodes->begin(), m_nodes->end(),
                   [](const NodePtr& a, const NodePtr& b) { return a->get_zindex() < b->get_zindex(); });
  // Both sizes started from the present sheet, so importing does not shrink it.
  m_canvas->set_content_size(static_cast<int>(w), static_cast<int>(h));
  m_canvas->queue_draw();
  m_signal_changed.emit();
}

void Diagram::save_to_model(const std::shared_ptr<meta::MetaDatabase>& database) { g_return_if_fail(database); }

void Diagram::close() {
  if (!m_archive) return;
  try {
    m_archive->close();
  } catch (const Glib::Error& error) {
    // Unlike the destructor, this can show the error, as the widget is still in place. The archive
    // stays held, so the destructor calls close() on it again.
    show_error(_("Failed to close model: %s"), error.what());
  }
}

}  // namespace orvandel::interface::model
