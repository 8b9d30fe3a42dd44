/*
 * Checks that a builder can create widgets from the libraries beside GTK, and that asking for an
 * id it does not have throws an error naming that id.
 */
#include "interface/helpers/ui_builder.hpp"

#include <string>

#include <gtkmm/box.h>

#include "tests/support/gui/gui_fixture.hpp"

namespace orvandel::interface::helpers::ui_builder_gui_test {
namespace {

class UiBuilder : public tests::GuiTest {};

TEST_F(UiBuilder, LoadsLibraryWidgetsAndNamesAMissingId) {
  // An unresolved class name makes the whole description fail, so all three library types must be
  // known by now.
  auto builder = Gtk::Builder::create_from_string(R"(<interface>
    <object class="AdwHeaderBar" id="header"/>
    <object class="PanelDock" id="dock"/>
    <object class="GtkSourceView" id="source"/>
    <object class="GtkBox" id="box"/>
  </interface>)");
  EXPECT_NO_THROW(get_widget<Gtk::Box>(builder, "box"));
  try {
    get_widget<Gtk::Box>(builder, "nothing");
    FAIL() << "expected MissingWidget";
  } catch (const MissingWidget& e) {
    // The id is looked for with its quotes, as it should stand in the message.
    EXPECT_NE(std::string(e.what()).find("'nothing'"), std::string::npos);
  }
}

}  // namespace
}  // namespace orvandel::interface::helpers::ui_builder_gui_test
