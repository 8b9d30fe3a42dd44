// The watch the pointer and keyboard helpers keep on the main loop: a press or key whose handler
// stalls the loop past the test's bound fails the test and says where; the test's own holds of the
// loop are not the program's stalls.
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/window.h>

#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/keyboard.hpp"
#include "tests/support/gui/loop_gaps.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/stall_watch.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::tests::stall_watch_focus_gui_test {
namespace {

using namespace std::chrono_literals;

// A window with one button whose click, and one key (F6) on it, hold the main loop for `m_stall`.
class StallWatchTest : public GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    // Made once GTK is up, which the fixture's constructor is not.
    m_window = std::make_unique<Gtk::Window>();
    m_button = Gtk::make_managed<Gtk::Button>("Slow");
    m_button->set_name("slow");
    m_button->signal_clicked().connect([this] { g_usleep(static_cast<gulong>(m_stall.count()) * 1000); });
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType) {
          if (keyval != GDK_KEY_F6) return false;
          g_usleep(static_cast<gulong>(m_stall.count()) * 1000);
          return true;
        },
        false);
    m_button->add_controller(keys);
    m_window->set_title("Stalls");
    m_window->set_default_size(300, 200);
    m_window->set_child(*m_button);
    m_window->present();
    ASSERT_TRUE(laid_out(GTK_WIDGET(m_window->gobj())));
    ASSERT_TRUE(focus_window(GTK_WIDGET(m_window->gobj())));
    m_button->grab_focus();
  }

  // The messages of the failures `act` reported, kept from the test's own result.
  template <class Act> static std::vector<std::string> failures_of(Act act) {
    ::testing::TestPartResultArray failures;
    {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      act();
    }
    std::vector<std::string> messages;
    for (int i = 0; i < failures.size(); ++i) messages.push_back(failures.GetTestPartResult(i).message());
    return messages;
  }

  // The longest stall kept after the first `seen`.
  static std::chrono::milliseconds longest_since(std::size_t seen) {
    std::chrono::milliseconds longest{};
    for (auto i = seen; i < stalls_seen().size(); ++i) longest = std::max(longest, stalls_seen()[i].length);
    return longest;
  }

  std::unique_ptr<Gtk::Window> m_window;
  Gtk::Button* m_button = nullptr;
  std::chrono::milliseconds m_stall{0};
};

// A press and a key whose handlers stall past the stated bound each fail the test once, naming
// what was delivered to which widget and how long the loop stood; within a looser bound the same
// stall is only kept.
TEST_F(StallWatchTest, AnActionThatStallsPastItsBoundFailsSayingWhere) {
  m_stall = 600ms;
  set_stall_bound(300ms);
  const struct {
    const char* action;
    std::function<bool(GtkWidget*)> act;
    const char* said;
  } cases[] = {
      {"press", [](GtkWidget* button) { return pointer_click(button); }, "during press of button 1 on "},
      {"key", [](GtkWidget*) { return press_keys("F6"); }, "during key \"F6\" to "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    const auto seen = stalls_seen().size();
    bool delivered = false;
    const auto failures = failures_of([&] { delivered = c.act(GTK_WIDGET(m_button->gobj())); });
    EXPECT_TRUE(delivered);
    ASSERT_EQ(failures.size(), 1u) << (failures.empty() ? "" : failures.front());
    const std::string& message = failures.front();
    for (const char* part : {c.said, "Button#slow \"Slow\" in ", "Window \"Stalls\"", "(the test allows 300 ms)"})
      EXPECT_NE(message.find(part), std::string::npos) << part << " in " << message;
    EXPECT_GE(longest_since(seen), 500ms) << message;
    EXPECT_LT(longest_since(seen), 5s) << message;
  }

  set_stall_bound(5s);
  const auto seen = stalls_seen().size();
  EXPECT_EQ(failures_of([&] { EXPECT_TRUE(pointer_click(GTK_WIDGET(m_button->gobj()))); }).size(), 0u);
  EXPECT_GE(longest_since(seen), 500ms);
}

// What the test does between its presses (here: hold the loop itself) is not the next press's
// stall, and a handler that answers at once causes none.
TEST_F(StallWatchTest, TheTestsOwnHoldsAreNotStalls) {
  set_stall_bound(300ms);
  g_usleep(600 * 1000);
  EXPECT_EQ(failures_of([&] { EXPECT_TRUE(pointer_click(GTK_WIDGET(m_button->gobj()))); }).size(), 0u);
  EXPECT_EQ(failures_of([&] { EXPECT_TRUE(press_keys("F6")); }).size(), 0u);
}

// The gaps counted around a hold of the loop: only a hold the helpers mark as their own is left out.
TEST(LoopGapsTest, AHoldMarkedAsTheTestsOwnIsLeftOut) {
  ASSERT_TRUE(ensure_gtk());
  for (const bool marked : {false, true}) {
    SCOPED_TRACE(marked ? "marked" : "not marked");
    LoopGaps gaps;
    settle();
    {
      std::optional<LoopHeld> held;
      if (marked) held.emplace();
      g_usleep(400 * 1000);
    }
    iterate_for(50ms);
    if (marked) {
      EXPECT_LT(gaps.longest(), 100ms);
      EXPECT_TRUE(gaps.noted().empty());
    } else {
      EXPECT_GE(gaps.longest(), 350ms);
      ASSERT_EQ(gaps.noted().size(), 1u);
    }
  }
}

}  // namespace
}  // namespace orvandel::tests::stall_watch_focus_gui_test
