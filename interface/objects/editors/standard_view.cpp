/*
 * Edits a view's SELECT text above a results book, and backs that text up and restores it between
 * sessions. The editor adds a definition page for any provider and an options page for MySQL; the
 * definition page owns the layout and the dirty tracking, and the editor reaches it through a
 * pointer that is null until the page is made. Loading and saving move the text between the page
 * and the view's metadata. A restore waits for the ready signal, loads the file asynchronously and
 * then sets the modified state.
 */
#include "interface/objects/editors/standard_view.hpp"

#include <giomm/menu.h>
#include <glibmm/fileutils.h>
#include <glibmm/i18n.h>
#include <gtkmm/notebook.h>
#include <gtkmm/paned.h>

#include "interface/editor/code_view.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/mysql/attribute_page.hpp"
#include "interface/objects/query/results_book.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/widgets/color_text_view.hpp"
#include "marnel/meta/meta_view.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/helpers/string_helper.hpp"

namespace orvandel::interface::objects {

using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;
using vossa::foundation::LoggingService;

// The children are managed widgets held by the paned, so the raw pointers stay valid as long as
// the page keeps its tree.
ViewDefinition::ViewDefinition()
    : Glib::ObjectBase("OrvandelViewDefinition"),
      m_paned(Gtk::make_managed<Gtk::Paned>(Gtk::Orientation::VERTICAL)),
      m_editor(Gtk::make_managed<editor::CodeView>()),
      m_book(Gtk::make_managed<Gtk::Notebook>()),
      m_message(Gtk::make_managed<widgets::ColorTextView>()) {
  m_paned->set_margin(5);
  m_paned->set_position(300);
  m_paned->set_shrink_start_child(false);
  m_paned->set_start_child(*m_editor);
  m_paned->set_end_child(*m_book);
  m_editor->set_vexpand(true);
  m_book->set_scrollable(true);
  m_book->set_show_border(false);
  m_book->set_expand(true);
  m_book->add_css_class("slimbar");
  add_message_page(*m_book, *m_message);
  // Hidden at first, so the editor has the whole page until the results are shown.
  m_book->set_visible(false);
  m_editor->signal_changed().connect([this] {
    // Text set by load() also raises this signal; m_showing tells it apart from an edit, so
    // opening a view does not mark it as changed.
    if (!m_showing) make_dirty_and_event();
  });
  set_child(*m_paned);
}

// A connection is required: on null, GLib logs a critical message and the method returns before
// the editor is set up or the callback is passed on.
void ViewDefinition::initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                                      AsyncCallback<void> callback) {
  g_return_if_fail(conn != nullptr);
  m_editor->initialize(helpers::ServiceHelper::setting(), conn->get_server(), true);
  WorkPage::initialize_async(conn, database, schema, std::move(callback));
}

void ViewDefinition::load(const MetaObjectPtr& object) {
  auto view = std::dynamic_pointer_cast<model::meta::MetaView>(object);
  g_return_if_fail(view != nullptr);
  // The flag must surround set_text() closely: raised later, loading would count as an edit; left
  // raised, real edits would go unnoticed.
  m_showing = true;
  m_editor->set_text(view->get_definition());
  m_showing = false;
  m_dirty = false;
}

void ViewDefinition::save(const MetaObjectPtr& object) {
  auto view = std::dynamic_pointer_cast<model::meta::MetaView>(object);
  g_return_if_fail(view != nullptr);
  // Only the stored definition is trimmed; the editor keeps its text, so the cursor and layout do
  // not jump on saving.
  view->set_definition(vossa::helpers::StringHelper::trim(m_editor->get_text()));
  m_dirty = false;
}

StandardView::StandardView() : StandardView(helpers::create_builder("/app/gtk/Objects/View/view.ui")) {}

StandardView::StandardView(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelStandardView"), ObjectEditor(builder) {}

// Cancelling m_cancellable makes a pending restore return before it uses this object. The requests
// and runs are stopped here too, while the members they may use still exist.
StandardView::~StandardView() {
  cancel_requests();
  m_cancellable->cancel();
  cancel_runs();
}

Gtk::Widget* StandardView::get_default_focus() {
  return m_definition ? Glib::wrap(GTK_WIDGET(m_definition->get_editor().editor)) : ObjectEditor::get_default_focus();
}

void StandardView::initialize(const Connection& connection, const std::string& database, const std::string& schema,
                              const std::string& object, const std::string& extend) {
  ObjectEditor::initialize(connection, database, schema, object, extend);
  // Tested after the base call, since the page is made by the lambda in build_pages() and there is
  // no editor to give a menu to before that.
  if (!m_definition) return;
  // One menu for every such page: GTK keeps the sections a context menu showed.
  auto* text_view = GTK_TEXT_VIEW(m_definition->get_editor().editor);
  gtk_text_view_set_extra_menu(text_view,
                               helpers::shared_sections("editor:assistant,run", gtk_text_view_get_extra_menu(text_view),
                                                        {assistant_section(), executable_section()})
                                   ->gobj());
}

Gtk::Widget* StandardView::get_active() {
  if (!m_definition) return nullptr;
  auto& book = m_definition->get_book();
  const int page = book.get_current_page();
  // GTK reports -1 as the current page of an empty book, which becomes null here.
  return page < 0 ? nullptr : book.get_nth_page(page);
}

// The offset counts characters, not bytes: after the first letter of "été" it is 1, although that
// letter takes two bytes in UTF-8. set_position() uses the same unit, so a value read here can be
// given back unchanged.
int StandardView::get_position() const {
  if (!m_definition) return 0;
  int offset = 0;
  g_object_get(m_definition->get_editor().buffer, "cursor-position", &offset, nullptr);
  return offset;
}

void StandardView::set_position(int offset) {
  if (!m_definition) return;
  auto* buffer = GTK_TEXT_BUFFER(m_definition->get_editor().buffer);
  GtkTextIter at;
  // GTK puts the iterator at the end when the offset is past the text: 50 in a text of 20
  // characters places the cursor at 20.
  gtk_text_buffer_get_iter_at_offset(buffer, &at, offset);
  gtk_text_buffer_place_cursor(buffer, &at);
  // Tells listeners by name that the position has a new value to read.
  signal_property_changed().emit("position");
}

void StandardView::toggle_output() {
  if (!m_definition) return;
  auto& book = m_definition->get_book();
  book.set_visible(!book.get_visible());
}

ObjectEditor::MetaObjectPtr StandardView::create_meta() const {
  return model::meta::MetaView::create_with_names(get_database(), get_schema(), get_object());
}

void StandardView::build_pages(const std::string& provider) {
  add_page(
      [this] {
        // Kept so that the rest of the class can reach the editor and book; the widget itself
        // belongs to its parent.
        m_definition = Gtk::make_managed<ViewDefinition>();
        return m_definition;
      },
      "accessories-text-editor-symbolic", _("Definition"));
  if (provider == "MySQL")
    add_page([] { return Gtk::make_managed<mysql::ViewAdvancedMySQL>(); }, "emblem-system-symbolic", _("Advanced"));
}

std::string StandardView::load_error_format() const { return _("Failed to load view: %1"); }

std::string StandardView::save_error_format() const { return _("Failed to save view: %1"); }

std::optional<ObjectEditor::NamePrompt> StandardView::name_prompt() const {
  return NamePrompt{_("SQL view name"), _("Input new view name here"), ""};
}

// Backs up the text as shown in the editor, untrimmed, or an empty text while there is no
// definition page.
void StandardView::backup_async(const std::string& auto_save_path, AsyncCallback<std::string> callback) {
  complete_backup("", auto_save_path, "orvandel-view-", m_definition ? m_definition->get_editor().get_text() : "",
                  std::move(callback));
}

std::string StandardView::backup_finish(const std::shared_ptr<AsyncResult<std::string>>& result) {
  return result ? result->get() : std::string();
}

// Restores at once if the view is ready, otherwise on the next ready signal.
void StandardView::restore_async(const std::string& filename, bool dirty, AsyncCallback<void> callback) {
  if (get_ready()) {
    restore_now(filename, dirty, std::move(callback));
    return;
  }
  // The lambda needs the connection that connect() has yet to return, so both share a pointer that
  // is filled in afterwards.
  auto once = std::make_shared<sigc::connection>();
  *once = signal_ready().connect([this, once, filename, dirty, callback] {
    // Disconnecting makes this a single restore; a later ready signal would otherwise load the old
    // backup over newer edits.
    once->disconnect();
    restore_now(filename, dirty, callback);
  });
}

void StandardView::restore_now(const std::string& filename, bool dirty, AsyncCallback<void> callback) {
  // Runs after the text is in place, so that the caller's dirty value has the last word over a
  // mark left by the text change. With dirty false, the restored view ends up unmodified.
  auto done = [this, dirty, callback] {
    set_modified(dirty);
    signal_changed().emit();
    if (callback) callback(std::make_shared<AsyncResult<void>>());
  };
  // With no page or no regular file the text is left alone, but the modified state is still set
  // and the callback still called.
  if (!m_definition || !Glib::file_test(filename, Glib::FileTest::IS_REGULAR)) {
    done();
    return;
  }
  // The lambda holds its own reference, so the cancelled state can be read even after this view is
  // gone; the check must stay ahead of each use of a member.
  auto cancellable = m_cancellable;
  m_definition->get_editor().load_async(
      filename, [this, cancellable, done, callback](const std::shared_ptr<AsyncResult<void>>& result) {
        if (cancellable->is_cancelled()) return;
        try {
          m_definition->get_editor().load_finish(result);
          done();
        } catch (const Glib::Error& error) {
          // A failed load is logged and the callback still called, but done() is skipped, so the
          // modified state stays as it was.
          LoggingService::error(nullptr, "Failed to open cached file: %s", error.what());
          if (callback) callback(std::make_shared<AsyncResult<void>>());
        }
      });
}

void StandardView::restore_finish(const std::shared_ptr<AsyncResult<void>>& result) {
  if (result) result->get();
}

}  // namespace orvandel::interface::objects
