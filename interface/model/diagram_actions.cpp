#include "interface/model/diagram_actions.hpp"

#include <glibmm/i18n.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/action_helper.hpp"
#include "interface/model/diagram.hpp"
#include "interface/model/entity_dialog.hpp"
#include "interface/model/model_helper.hpp"
#include "interface/model/model_target.hpp"
#include "interface/model/model_view.hpp"
#include "marnel/meta/meta_database.hpp"

namespace orvandel::interface::model {

DiagramActions::DiagramActions() {
  m_name = "diagram";
  m_title = _("Model diagram");
  m_description = _("Model diagram Actions");
  add("import", [this] { action_import(); });
  add("generate", [] {});
  add("database", [] {});
  add("open", [this] { on_page([](ModelView& page) { ModelHelper::load_model_from_file(page.get_diagram()); }); });
  add("save", [this] { on_page([](ModelView& page) { page.save_model(); }); });
  add("save_as", [this] { on_page([](ModelView& page) { ModelHelper::save_model_to_file(page.get_diagram()); }); });
  add("export", [this] { on_page([](ModelView& page) { ModelHelper::export_model_to_file(page.get_diagram()); }); });
}

void DiagramActions::on_page(const std::function<void(ModelView&)>& operation) {
  ModelView* page = ModelTarget::current(get_app());
  if (!page) return;
  // Held while the command runs.
  page->reference();
  auto hold = Glib::make_refptr_for_instance<Gtk::Widget>(page);
  operation(*page);
}

void DiagramActions::action_import() {
  auto* dialog = new EntityDialog();
  dialog->signal_response().connect([this, dialog] {
    dialog->get_dataset_async([this, dialog](const auto& result) {
      // The page current when the tables arrive receives them.
      on_page([&](ModelView& page) {
        try {
          page.get_diagram().import_from_model(dialog->get_dataset_finish(result));
        } catch (const Glib::Error& error) {
          dialogs::MessageBox::error(page, error.what(), "");
        }
      });
    });
  });
  if (auto* window = helpers::ActionHelper::main_window()) dialog->set_transient_for(*window);
  dialog->present();
}

}  // namespace orvandel::interface::model
