#pragma once

#include <string>

#include <gtest/gtest.h>

namespace Gtk {
class Widget;
}

namespace orvandel::tests {

// A test that drives real widgets on a display (Xvfb in scripts/test).
class GuiTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Renders a realised widget to build/test-artifacts/<name>.png for a person to look at.
  // Returns the path written, or an empty text when the widget could not be rendered.
  static std::string save_png(Gtk::Widget& widget, const std::string& name);
};

// Initialises GTK and libadwaita once per process; false when there is no display.
bool ensure_gtk();

}  // namespace orvandel::tests
