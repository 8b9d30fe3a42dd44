#include <clocale>

#include <giomm/init.h>
#include <glibmm/init.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  Glib::init();
  Gio::init();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
