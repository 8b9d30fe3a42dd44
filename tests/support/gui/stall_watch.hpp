#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/gui/loop_gaps.hpp"

typedef struct _GtkWidget GtkWidget;

namespace orvandel::tests {

// How long a press or a key of a GUI test may stall the program's main loop when the test states
// no bound of its own. On a loaded machine (scripts/test --stress 8 -L gui beside other builds) the
// longest a press or key of the suite held the loop was under 400 ms, but for a page that lays out
// a long script: this leaves room for a slower machine with fewer cores.
constexpr std::chrono::milliseconds default_stall_bound{1000};

// Sets the longest stall the running test's presses and keys may cause; the next test starts
// from the default again.
void set_stall_bound(std::chrono::milliseconds bound);
std::chrono::milliseconds stall_bound();

// A stall over 100 ms that a press or key of the running test caused.
struct Stall {
  // What was delivered to what: "key \"Return\" to GtkSourceView in GtkWindow \"Query\"".
  std::string action;
  std::chrono::milliseconds length;
};
const std::vector<Stall>& stalls_seen();

// Watches the main loop while the helpers deliver one press or key, from its sending until GTK
// has handled it and what it left ready to run: stalls over 100 ms are kept (and, with
// ORVANDEL_STALL_LOG naming a file, written there a line each), and one past the bound fails the
// running test, saying what was delivered where and how long the loop stood. The helpers' own
// holds of the loop (LoopHeld) do not count; an action within an action is the outer one's.
class StallWatch {
public:
  explicit StallWatch(std::string action);
  ~StallWatch();
  StallWatch(const StallWatch&) = delete;
  StallWatch& operator=(const StallWatch&) = delete;

private:
  std::string m_action;
  LoopGaps m_gaps;
  bool m_outer;
};

// "GtkButton#save \"Save\" in GtkWindow \"Query\"": a widget as a failure names it.
std::string described(GtkWidget* widget);
// The widget that has the keyboard focus in the active window, described; what a key goes to.
std::string focus_described();

}  // namespace orvandel::tests
