#pragma once

#include <memory>
#include <string>

#include <giomm/menumodel.h>
#include <gtkmm/box.h>
#include <gtkmm/popovermenu.h>
#include <sigc++/signal.h>

#include "interface/model/canvas.hpp"
#include "interface/model/imodel_file.hpp"

namespace orvandel::model::meta {
class MetaDatabase;
class MetaSchema;
}  // namespace orvandel::model::meta

namespace orvandel::interface::model {

// One data model: the node list, the canvas that shows and edits it, a data set of the database
// objects behind its table and view nodes, and the model file it came from. It creates and deletes
// nodes on the canvas's requests, shows the context menus, tells the inspector which node was
// pressed, loads, saves and exports model files and imports tables and views.
class Diagram : public Gtk::Box {
public:
  Diagram();
  ~Diagram() override;

  Canvas& get_canvas() { return *m_canvas; }
  const std::shared_ptr<NodeList>& get_nodes() const { return m_nodes; }
  const std::shared_ptr<::orvandel::model::meta::MetaDatabase>& get_dataset() const { return m_dataset; }
  // The archive of the file the model was last loaded from or saved to; null before.
  const std::shared_ptr<IModelFile>& get_archive() const { return m_archive; }
  const std::string& get_filename() const { return m_filename; }
  // Stores the name; loads nothing.
  void set_filename(const std::string& filename);

  void delete_node_focused();
  // Reads the model file; a failure is shown ("Failed to load model: %s") and leaves the open
  // model as it was. True on success.
  bool load_from_file(const std::string& filename);
  // Saves into the model file, which becomes the diagram's archive; a failure is shown ("Failed to
  // save model: %s") and leaves the archive as it was, its message also in `failure`. True on success.
  bool save_to_file(const std::string& filename, std::string* failure = nullptr);
  // Saves again into the archive's file; throws Glib::Error. Without an archive, nothing.
  void save_to_archive();
  // Makes `filename` the file a later save writes to, without reading it.
  void adopt_file(const std::string& filename);
  // Writes a copy of the model to a new file in `folder` that no other backup shares, and returns
  // its path. The diagram, its file and its archive stay as they are. Throws Glib::Error.
  std::string write_backup(const std::string& folder);
  // Reads a backup: its nodes replace the diagram's, and a later save writes to the model file the
  // backup stands for (or asks for one). Throws Glib::Error; the diagram is unchanged then.
  void load_backup(const std::string& backup);
  // By the file name's suffix (any letter case): ".svg", ".png" (transparent), ".pdf"; any other
  // writes nothing. A failure is shown. True when a file was written.
  bool export_file(const std::string& filename);
  // Adds a table node per table and a view node per view of the description, laid out in rows
  // from the free space, and a relation per foreign key between them; emits "changed".
  void import_from_model(const std::shared_ptr<::orvandel::model::meta::MetaDatabase>& database);
  void save_to_model(const std::shared_ptr<::orvandel::model::meta::MetaDatabase>& database);
  // Removes the archive's working folder; a failure is shown.
  void close();

  // A node was created, imported, moved, resized, restyled, pasted, cut or deleted.
  sigc::signal<void()>& signal_changed() { return m_signal_changed; }
  // A press without Control landed on another node than the previous press (null: empty space).
  sigc::signal<void(const NodePtr&)>& signal_node_changed() { return m_signal_node_changed; }
  // A model file was loaded or saved.
  sigc::signal<void(const std::string&)>& signal_file_changed() { return m_signal_file_changed; }
  // Emitted before the context menu opens: on the node under the pointer (null on the canvas),
  // and whether the clipboard holds nodes to paste.
  sigc::signal<void(const NodePtr&, bool)>& signal_menu_opening() { return m_signal_menu_opening; }

  // The canvas's requests, as the canvas sends them (tests call them directly).
  void create_node(NodeKind kind, double x, double y);
  void delete_nodes(NodeKind kind);
  // The diagram's own press on the canvas: inspector and context menu.
  void press(int n_press, double x, double y, unsigned button, Gdk::ModifierType state);

  Gtk::PopoverMenu& get_popover() { return m_popover; }

private:
  void show_error(const char* format, const std::string& message);
  // Makes `archive` the diagram's, closing the one before.
  void switch_archive(std::shared_ptr<IModelFile> archive);
  void grow_to_fit();
  std::shared_ptr<::orvandel::model::meta::MetaSchema> default_schema();

  std::shared_ptr<NodeList> m_nodes;
  Canvas* m_canvas = nullptr;
  Glib::RefPtr<Gio::MenuModel> m_canvas_menu;
  Glib::RefPtr<Gio::MenuModel> m_node_menu;
  Gtk::PopoverMenu m_popover;
  NodePtr m_pressed;
  std::string m_filename;
  std::shared_ptr<IModelFile> m_archive;
  std::shared_ptr<::orvandel::model::meta::MetaDatabase> m_dataset;

  sigc::signal<void()> m_signal_changed;
  sigc::signal<void(const NodePtr&)> m_signal_node_changed;
  sigc::signal<void(const std::string&)> m_signal_file_changed;
  sigc::signal<void(const NodePtr&, bool)> m_signal_menu_opening;
};

}  // namespace orvandel::interface::model
