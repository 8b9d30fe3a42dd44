/*
 * Puts one code editor on a page and carries text between it and a meta object. Typing reaches the
 * page's changed mark through the editor's change signal, while set_text raises m_showing so that
 * text put in by code does not count as an edit. initialize_async gives the editor the
 * connection's server before the base page starts.
 */
#include "interface/objects/pages/code_page.hpp"

#include <gtk/gtk.h>

#include "interface/editor/code_view.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/meta/meta_object.hpp"
#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::interface::objects {

CodePage::CodePage(bool editable) : m_editor(Gtk::make_managed<editor::CodeView>()) {
  m_editor->set_hexpand(true);
  m_editor->set_vexpand(true);
  if (editable) {
    m_editor->set_margin(10);
    m_editor->signal_changed().connect([this] {
      if (!m_showing) make_dirty_and_event();
    });
  } else {
    gtk_text_view_set_editable(GTK_TEXT_VIEW(m_editor->editor), FALSE);
  }
  set_child(*m_editor);
}

void CodePage::initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                                vossa::foundation::AsyncCallback<void> callback) {
  g_return_if_fail(conn != nullptr);
  m_editor->initialize(helpers::ServiceHelper::setting(), conn->get_server(), true);
  WorkPage::initialize_async(conn, database, schema, std::move(callback));
}

std::string CodePage::get_text() const { return m_editor->get_text(); }

// The flag covers only changes signalled during the editor's set_text. An m_dirty that is already
// set stays set, so load clears it separately.
void CodePage::set_text(const std::string& text) {
  m_showing = true;
  m_editor->set_text(text);
  m_showing = false;
}

// Glib::ObjectBase is a virtual base, so the most derived class must name the GType itself.
CommentPage::CommentPage() : Glib::ObjectBase("OrvandelCommentPage"), CodePage(true) {}

void CommentPage::load(const MetaObjectPtr& object) {
  g_return_if_fail(object != nullptr);
  set_text(object->get_comment());
  m_dirty = false;
}

void CommentPage::save(const MetaObjectPtr& object) {
  g_return_if_fail(object != nullptr);
  object->set_comment(get_text());
  m_dirty = false;
}

PreviewPage::PreviewPage() : Glib::ObjectBase("OrvandelPreviewPage"), CodePage(false) {}

}  // namespace orvandel::interface::objects
