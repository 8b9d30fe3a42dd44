#include "interface/assistant/assistable_editor.hpp"

#include <giomm/menu.h>
#include <gtk/gtk.h>

#include "interface/editor/code_view.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/setting/user_setting.hpp"

namespace orvandel::interface::assistant {

std::shared_ptr<setting::AssistantSetting> AssistableEditor::get_setting() const {
  try {
    auto settings = helpers::ServiceHelper::setting();
    return settings ? settings->get_assistant() : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

void AssistableEditor::append_assistant_menu_to(editor::CodeView& editor) {
  auto* text_view = GTK_TEXT_VIEW(editor.editor);
  if (!gtk_text_view_get_extra_menu(text_view))
    gtk_text_view_set_extra_menu(text_view, G_MENU_MODEL(Gio::Menu::create()->gobj()));
  GMenuModel* extra = gtk_text_view_get_extra_menu(text_view);
  if (G_IS_MENU(extra)) append_assistant_menu(Glib::wrap(G_MENU(extra), true));
}

}  // namespace orvandel::interface::assistant
