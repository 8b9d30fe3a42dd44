/*
 * Fills the "diagram" action group, tying command names to callbacks and three of them to default
 * shortcuts. Open, save, save as and export go through on_page, which runs them at once on the
 * page's diagram. Import takes a longer path: a dialog is shown, its response starts an
 * asynchronous fetch, and the finished result goes to the diagram. The page is held as a bare
 * pointer that can be null.
 */
#include "interface/model/diagram_actions.hpp"

#include <glibmm/i18n.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/action_helper.hpp"
#include "interface/helpers/owned_window.hpp"
#include "interface/model/diagram.hpp"
#include "interface/model/entity_dialog.hpp"
#include "interface/model/model_helper.hpp"
#include "interface/model/model_view.hpp"
#include "marnel/meta/meta_database.hpp"

namespace orvandel::interface::model {

DiagramActions::DiagramActions(ModelView* page) : m_page(page) {
  m_per_page = true;
  m_name = "diagram";
  m_title = _("Model diagram");
  m_description = _("Model diagram Actions");
  add("import", [this] { action_import(); });
  // Generating the schema's SQL and synchronising it to a database are not built.
  add_unavailable("generate");
  add_unavailable("database");
  add("open", [this] { on_page([](ModelView& page) { ModelHelper::load_model_from_file(page.get_diagram()); }); });
  add("save", [this] { on_page([](ModelView& page) { page.save_model(); }); });
  add("save_as", [this] { on_page([](ModelView& page) { ModelHelper::save_model_to_file(page.get_diagram()); }); });
  add("export", [this] { on_page([](ModelView& page) { ModelHelper::export_model_to_file(page.get_diagram()); }); });
  m_default_accels["save"] = {"<Control>s"};
  m_default_accels["save_as"] = {"<Shift><Control>s"};
  m_default_accels["export"] = {"<Control><Alt>s"};
}

void DiagramActions::on_page(const std::function<void(ModelView&)>& operation) {
  // A group made without a page still lists its commands, but running one ends here.
  if (!m_page) return;
  // Held while the command runs.
  m_page->reference();
  auto hold = Glib::make_refptr_for_instance<Gtk::Widget>(m_page);
  operation(*m_page);
}

void DiagramActions::action_import() {
  ModelView* page = m_page;
  if (!page) return;
  auto* dialog = new EntityDialog();
  // The tables go to the page the command was given on; a page closed meanwhile gets none.
  dialog->signal_response().connect([dialog, page, closing = page->get_cancellable()] {
    // The lambda keeps a bare `page` pointer but its own copy of the cancellable, so the
    // cancellable is asked first, before `page` is used. It is also passed on to the fetch, so
    // cancelling reaches a request already under way.
    if (closing->is_cancelled()) return;
    dialog->get_dataset_async(
        [page](const auto& result) {
          try {
            page->get_diagram().import_from_model(EntityDialog::get_dataset_finish(result));
          } catch (const Glib::Error& error) {
            dialogs::MessageBox::error(*page, error.what(), "");
          }
        },
        closing);
  });
  helpers::present_owned(dialog, helpers::ActionHelper::main_window());
}

}  // namespace orvandel::interface::model
