/*
 * Times the main loop while one press or key is delivered and fails the running test when the loop
 * stood too long. The outermost watch reads the gaps in its destructor, adds them to a record for
 * the running test, logs them and then compares the longest with the bound. That record is one
 * static object, reset on the first access under a different test. The describing functions at the
 * end turn widgets into readable text for such reports.
 */
#include "tests/support/gui/stall_watch.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <utility>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace orvandel::tests {

namespace {

// What the running test stated and caused; another test starts afresh.
struct TestStalls {
  const ::testing::TestInfo* test = nullptr;
  std::chrono::milliseconds bound = default_stall_bound;
  std::vector<Stall> seen;
};

// The reset happens on access: a changed TestInfo pointer replaces the bound and the list
// together. Outside a test the pointer is null.
TestStalls& current() {
  static TestStalls stalls;
  const auto* running = ::testing::UnitTest::GetInstance()->current_test_info();
  if (stalls.test != running) stalls = TestStalls{running, default_stall_bound, {}};
  return stalls;
}

// Depth of nested watches. The postfix increment in the constructor yields 0 for the outermost,
// which alone reports.
int watching = 0;

void write_to_log(const Stall& stall) {
  const char* path = std::getenv("ORVANDEL_STALL_LOG");
  if (!path || !*path) return;
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::ofstream log(path, std::ios::app);
  log << (test ? std::string(test->test_suite_name()) + "." + test->name() : std::string("(no test)")) << '\t'
      << stall.length.count() << '\t' << stall.action << '\n';
}

std::string text_of(GtkWidget* widget) {
  const char* text = nullptr;
  if (GTK_IS_BUTTON(widget)) text = gtk_button_get_label(GTK_BUTTON(widget));
  else if (GTK_IS_LABEL(widget)) text = gtk_label_get_text(GTK_LABEL(widget));
  if (!text || !*text) text = gtk_widget_get_tooltip_text(widget);
  return text && *text ? std::string(" \"") + text + "\"" : std::string();
}

}  // namespace

void set_stall_bound(std::chrono::milliseconds bound) { current().bound = bound; }

std::chrono::milliseconds stall_bound() { return current().bound; }

const std::vector<Stall>& stalls_seen() { return current().seen; }

StallWatch::StallWatch(std::string action) : m_action(std::move(action)), m_outer(watching++ == 0) {}

StallWatch::~StallWatch() {
  --watching;
  if (!m_outer) return;
  auto& stalls = current();
  std::string lengths;
  // With gaps of 150 and 1200 ms and the default bound, both are recorded, lengths reads "150 ms,
  // 1200 ms", and the test fails because 1200 exceeds 1000.
  for (const auto length : m_gaps.noted()) {
    stalls.seen.push_back({m_action, length});
    write_to_log(stalls.seen.back());
    lengths += (lengths.empty() ? "" : ", ") + std::to_string(length.count()) + " ms";
  }
  if (stalls.test && m_gaps.longest() > stalls.bound)
    ADD_FAILURE() << "the main loop stood " << m_gaps.longest().count() << " ms (the test allows "
                  << stalls.bound.count() << " ms) during " << m_action << "; its stalls over 100 ms then: " << lengths;
}

std::string described(GtkWidget* widget) {
  if (!GTK_IS_WIDGET(widget)) return "a widget gone";
  const char* name = gtk_widget_get_name(widget);
  std::string text = G_OBJECT_TYPE_NAME(widget);
  // Unnamed, GTK gives the type's name.
  if (name && text != name) text += std::string("#") + name;
  text += text_of(widget);
  GtkRoot* root = gtk_widget_get_root(widget);
  if (root && GTK_IS_WINDOW(root) && GTK_WIDGET(root) != widget) {
    const char* title = gtk_window_get_title(GTK_WINDOW(root));
    text += std::string(" in ") + G_OBJECT_TYPE_NAME(root) + (title && *title ? std::string(" \"") + title + "\"" : "");
  }
  return text;
}

std::string focus_described() {
  GListModel* windows = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
    auto* window = static_cast<GtkWindow*>(g_list_model_get_item(windows, i));
    // The list hands out a new reference; GTK holds its own on a toplevel, so the pointer stays
    // usable.
    g_object_unref(window);
    if (!gtk_window_is_active(window)) continue;
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window));
    return described(focus ? focus : GTK_WIDGET(window));
  }
  return "no active window";
}

}  // namespace orvandel::tests
