#include <clocale>
#include <cstdlib>
#include <string>

#include <giomm/init.h>
#include <glib.h>
#include <glibmm/init.h>
#include <gtest/gtest.h>

namespace {

// ctest names the display a GUI test holds while it runs ("id:7,slots:1", see scripts/test); the
// test and the tools it starts use that one.
void use_allotted_display() {
  const char* groups = g_getenv("CTEST_RESOURCE_GROUP_COUNT");
  for (int group = 0; groups && group < std::atoi(groups); ++group) {
    const char* allotted = g_getenv(("CTEST_RESOURCE_GROUP_" + std::to_string(group) + "_DISPLAYS").c_str());
    const std::string text = allotted ? allotted : "";
    if (text.rfind("id:", 0) != 0) continue;
    g_setenv("DISPLAY", (":" + text.substr(3, text.find(',') - 3)).c_str(), TRUE);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  use_allotted_display();
  Glib::init();
  Gio::init();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
