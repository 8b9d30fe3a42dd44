/*
 * Builds a box holding a code editor in a scrolled window that fills the space. Both widgets are
 * managed, so their parents own them and the stored editor pointer is only borrowed.
 */
#include "interface/builder/statement_view.hpp"

#include <gtkmm/scrolledwindow.h>

#include "interface/editor/code_view.hpp"

namespace orvandel::interface::builder {

StatementView::StatementView()
    : Glib::ObjectBase("OrvandelBuilderStatementView"), Gtk::Box(Gtk::Orientation::VERTICAL) {
  auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
  scrolled->set_hexpand(true);
  scrolled->set_vexpand(true);
  m_editor = Gtk::make_managed<editor::CodeView>();
  m_editor->set_size_request(200, -1);
  m_editor->set_show_line_numbers(false);
  scrolled->set_child(*m_editor);
  append(*scrolled);
}

}  // namespace orvandel::interface::builder
