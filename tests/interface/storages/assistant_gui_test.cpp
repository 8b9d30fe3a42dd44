#include "interface/storages/assistant.hpp"

#include <adwaita.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/singleselection.h>
#include <gtkmm/switch.h>

#include "interface/storages/base_page.hpp"
#include "interface/storages/dsv_options_page.hpp"
#include "interface/widgets/table_rows.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::interface::storages::assistant_gui_test {
namespace {

using widgets::TableRows;

// A page that counts its calls; complete when told.
class CountingPage : public BasePage {
public:
  CountingPage(Assistant& wizard, const std::string& title, bool complete) : BasePage(wizard) {
    m_title = title;
    if (complete) m_state = PageState::COMPLETED;
  }
  void initialize() override {
    ++initialized;
    BasePage::initialize();
  }
  void completion() override {
    ++completed;
    m_wizard.get_options()["LAST"] = m_title;
  }
  void make_complete() { m_state = PageState::COMPLETED; }
  int initialized = 0;
  int completed = 0;
};

class ThreeStepWizard : public Assistant {
public:
  ThreeStepWizard() {
    set_caption("Data trial");
    first = Gtk::make_managed<CountingPage>(*this, "First", false);
    second = Gtk::make_managed<CountingPage>(*this, "Second", true);
    third = Gtk::make_managed<CountingPage>(*this, "Third", true);
    for (auto* page : {first, second, third}) append_page(*page);
    update_title();
  }
  CountingPage* first;
  CountingPage* second;
  CountingPage* third;
};

class AssistantTest : public tests::GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    // Pictures show the page reached, not a slide between two.
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    wizard = new ThreeStepWizard();
    wizard->present();
    ASSERT_TRUE(tests::iterate_until([&] { return wizard->get_mapped(); }));
  }
  void TearDown() override {
    wizard->destroy();
    GuiTest::TearDown();
  }
  // Presses Next or Back and waits until the carousel rests on `expected`.
  void press(Gtk::Button& button, unsigned expected) {
    tests::click(GTK_WIDGET(button.gobj()));
    ASSERT_TRUE(tests::iterate_until([&] { return wizard->get_position() == expected; }));
  }
  ThreeStepWizard* wizard = nullptr;
};

TEST_F(AssistantTest, RefusesAnIncompletePageAndWalksTheCompleteOnes) {
  EXPECT_EQ(wizard->get_title(), "First - Data trial");
  EXPECT_FALSE(wizard->button_back.get_sensitive());
  EXPECT_TRUE(wizard->button_next.get_sensitive());

  // The first page is not complete: Next stays put, says why, and leaves Back usable.
  tests::click(GTK_WIDGET(wizard->button_next.gobj()));
  EXPECT_EQ(wizard->get_position(), 0u);
  EXPECT_EQ(wizard->get_last_refusal(), "Complete “First” first.");
  EXPECT_EQ(wizard->first->completed, 0);
  EXPECT_TRUE(wizard->button_back.get_sensitive());
  // Back on the first page only makes Next usable.
  tests::click(GTK_WIDGET(wizard->button_back.gobj()));
  EXPECT_EQ(wizard->get_position(), 0u);

  wizard->first->make_complete();
  press(wizard->button_next, 1);
  EXPECT_EQ(wizard->first->completed, 1);
  EXPECT_EQ(wizard->get_options()["LAST"], "First");
  EXPECT_EQ(wizard->get_title(), "Second - Data trial");
  // A page reached while ORIGINAL is initialized; one complete at construction is not.
  EXPECT_EQ(wizard->second->initialized, 0);

  press(wizard->button_back, 0);
  EXPECT_FALSE(wizard->button_back.get_sensitive());
  press(wizard->button_next, 1);
  // Each forward move from a page completes it again.
  EXPECT_EQ(wizard->first->completed, 2);

  press(wizard->button_next, 2);
  EXPECT_FALSE(wizard->button_next.get_sensitive());
  EXPECT_EQ(wizard->get_title(), "Third - Data trial");
  save_png(*wizard, "storages_assistant_last_page");
  press(wizard->button_back, 1);
  EXPECT_TRUE(wizard->button_next.get_sensitive());
}

TEST_F(AssistantTest, DsvPageWritesItsKeysByFormat) {
  auto* page = Gtk::make_managed<DsvOptionsPage>(*wizard);
  wizard->append_page(*page);
  struct Case {
    const char* format;
    guint separator;
    bool fixed;
  };
  for (const Case& c : {Case{"csv", 0, true}, Case{"tsv", 1, true}, Case{"txt", 2, false}}) {
    auto* fresh = Gtk::make_managed<DsvOptionsPage>(*wizard);
    wizard->get_options()["FORMAT"] = c.format;
    fresh->initialize();
    EXPECT_EQ(adw_combo_row_get_selected(fresh->combo_dsv_separator), c.separator) << c.format;
    EXPECT_EQ(gtk_widget_get_sensitive(GTK_WIDGET(fresh->combo_dsv_separator)), !c.fixed) << c.format;
    EXPECT_TRUE(fresh->get_is_completed());
  }

  wizard->get_options()["FORMAT"] = "tsv";
  page->initialize();
  gtk_editable_set_text(GTK_EDITABLE(page->entry_row_prefix), "  [ ");
  EXPECT_EQ(page->label_qualifier.get_text(), "Row preview: [  [ ] --- []");
  adw_combo_row_set_selected(page->combo_null_text, 2);
  adw_combo_row_set_selected(page->combo_row_separator, 2);
  page->switch_has_header.set_active(true);
  page->completion();
  auto& options = wizard->get_options();
  EXPECT_EQ(options["DELIMITER_COLUMN"], "\t");
  EXPECT_EQ(options["DELIMITER_ROWNEW"], "\n");
  EXPECT_EQ(options["NULL_VALUE"], "\\N");
  EXPECT_EQ(options["ROW_PREFIX"], "[");
  EXPECT_EQ(options["HAS_HEADER"], "true");
  EXPECT_EQ(options["TRIMSPACES"], "false");
  EXPECT_EQ(options["QUOTATION_TIME"], "ifneed");
  EXPECT_EQ(options["QUOTATION_LIST"], "\"-\"-\"\"-\"\";'-'-''-''");

  // Append after the first of the two rows inserts at 1 and selects it; a row with an empty cell
  // is left out of the list, and the first complete set also goes key by key.
  page->selection->set_selected(0);
  page->button_append_clicked_handler();
  EXPECT_EQ(page->selection->get_selected(), 1u);
  EXPECT_EQ(page->qualifiers->get_n_rows(), 3u);
  page->button_moveup_clicked_handler();
  EXPECT_EQ(TableRows::text(*page->qualifiers->get_row(0), 0), "");
  page->completion();
  EXPECT_EQ(options["QUOTATION_LIST"], "\"-\"-\"\"-\"\";'-'-''-''");
  EXPECT_EQ(options["QUOTE_LEFT"], "\"");
  page->selection->set_selected(2);
  page->button_delete_clicked_handler();
  page->selection->set_selected(1);
  page->button_delete_clicked_handler();
  page->completion();
  EXPECT_EQ(options["QUOTATION_LIST"], "");
  EXPECT_EQ(options["QUOTE_LEFT"], "");
}

}  // namespace
}  // namespace orvandel::interface::storages::assistant_gui_test
