/*
 * Checks how a key press is compared with an accelerator and how it then reaches an action
 * attached to a widget. Actions are looked up by group and name, first with the group's default
 * keys and then with those from a binding source. That source is shared by the whole class, so it
 * has to be reset between tests.
 */
#include "interface/helpers/key_actions.hpp"

#include <gtest/gtest.h>

#include <gtkmm/box.h>

#include "tests/support/gui/gui_fixture.hpp"

namespace orvandel::interface::helpers::key_actions_gui_test {
namespace {

using Modifiers = Gdk::ModifierType;

class KeyActionsGui : public tests::GuiTest {
protected:
  // An empty source brings the groups' defaults back, so bindings set by one test do not reach the
  // next.
  void TearDown() override {
    KeyActions::set_bindings({});
    tests::GuiTest::TearDown();
  }
};

TEST_F(KeyActionsGui, AKeyMatchesWithAtLeastTheAcceleratorsModifiers) {
  // Letter case is ignored, so "n" matches N with Shift held. Extra modifiers do no harm, but a
  // missing one does: Control+Shift+D matches "<Control>d", a bare d does not. Text that is no
  // accelerator, or empty, matches nothing.
  const struct {
    const char* accelerator;
    guint keyval;
    Modifiers state;
    bool matches;
  } cases[] = {
      {"F2", GDK_KEY_F2, Modifiers(), true},
      {"F2", GDK_KEY_F2, Modifiers::CONTROL_MASK, true},
      {"F2", GDK_KEY_F5, Modifiers(), false},
      {"n", GDK_KEY_N, Modifiers::SHIFT_MASK, true},
      {"<Control>d", GDK_KEY_d, Modifiers(), false},
      {"<Control>d", GDK_KEY_D, Modifiers::CONTROL_MASK | Modifiers::SHIFT_MASK, true},
      {"<Control>f", GDK_KEY_g, Modifiers::CONTROL_MASK, false},
      {"XF86New", GDK_KEY_New, Modifiers(), true},
      {"not a key", GDK_KEY_n, Modifiers(), false},
      {"", GDK_KEY_n, Modifiers(), false},
  };
  for (const auto& each : cases)
    EXPECT_EQ(KeyActions::matches(each.accelerator, each.keyval, each.state), each.matches)
        << each.accelerator << " / " << gdk_keyval_name(each.keyval);
}

TEST_F(KeyActionsGui, AKeyRunsItsActionAsBoundNowAndOtherKeysGoOn) {
  const KeyGroup group{"pane", "Pane keys", "", {{"rename", {"F2"}}, {"refresh", {"F5"}}}};
  Gtk::Box widget;
  std::vector<std::string> ran;
  std::vector<guint> others;
  KeyActions::attach(widget, group,
                     {{"rename",
                       [&] {
                         ran.push_back("rename");
                         return true;
                       }},
                      {"refresh",
                       [&] {
                         ran.push_back("refresh");
                         return false;
                       }}},
                     Gtk::PropagationPhase::BUBBLE, [&](guint keyval) { others.push_back(keyval); });

  // Without a binding source the group's defaults hold.
  EXPECT_TRUE(KeyActions::press(widget, "F2"));
  EXPECT_FALSE(KeyActions::press(widget, "F5"));  // ran, but lets the key go on
  EXPECT_FALSE(KeyActions::press(widget, "F9"));
  EXPECT_EQ(ran, (std::vector<std::string>{"rename", "refresh"}));
  // Only F9 arrives here. F5 was let go on too, but it had an action, and the fallback is called
  // just for keys that match none.
  EXPECT_EQ(others, std::vector<guint>{GDK_KEY_F9});

  // Rebound: the new key at once, the old one no more; an action bound to nothing never runs.
  KeyActions::set_bindings([](const std::string& name) {
    // The source is asked by group and action joined with a dot. The empty list for any other name
    // unbinds refresh, instead of leaving it at F5.
    return name == "pane.rename" ? std::vector<std::string>{"<Control>r"} : std::vector<std::string>{};
  });
  ran.clear();
  EXPECT_FALSE(KeyActions::press(widget, "F2"));
  EXPECT_FALSE(KeyActions::press(widget, "F5"));
  EXPECT_TRUE(KeyActions::press(widget, "<Control>r"));
  EXPECT_EQ(ran, std::vector<std::string>{"rename"});
}

}  // namespace
}  // namespace orvandel::interface::helpers::key_actions_gui_test
