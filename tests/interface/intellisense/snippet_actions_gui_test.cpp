/*
 * Checks that SnippetActions::append() puts a new snippet into the given model at once and returns
 * a dialog for it, and that closing this dialog leaves the snippet in place.
 */
#include "interface/actions/snippet_actions.hpp"

#include <gtest/gtest.h>

#include "interface/dialogs/snippet_dialog.hpp"
#include "interface/intellisense/snippet_setting.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/test_workbench.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::interface::actions::snippet_actions_gui_test {
namespace {

class SnippetActionsGui : public tests::GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    tests::register_user_settings();
  }
};

TEST_F(SnippetActionsGui, AppendAddsAnEmptySnippetThatStaysWhenTheDialogIsClosed) {
  auto snippets = intellisense::SnippetSetting::Model::create();
  // The model is passed in and changed directly, so the new item can be counted while the dialog
  // is still open.
  auto* dialog = SnippetActions::append(snippets, nullptr);
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(snippets->get_n_items(), 1u);
  EXPECT_EQ(snippets->get_item(0)->get_trigger(), "");
  EXPECT_EQ(std::string(dialog->get_title()), "Append snippet");
  dialog->close();
  tests::settle();
  // Counted after settle(), so that a removal put off to the main loop would show as well.
  EXPECT_EQ(snippets->get_n_items(), 1u);

  // Without a snippet list nothing opens.
  EXPECT_EQ(SnippetActions::append({}, nullptr), nullptr);
}

}  // namespace
}  // namespace orvandel::interface::actions::snippet_actions_gui_test
