// The orvandel executable: gets the application object, tells it where it is installed, runs it.
#include <string>

#include <glib.h>

#include "interface/app/o_application.hpp"

namespace {

// The installation folder: the parent of the folder that holds this executable.
std::string installation_folder() {
  gchar* self = g_file_read_link("/proc/self/exe", nullptr);
  if (!self) return {};
  gchar* bin = g_path_get_dirname(self);
  gchar* home = g_path_get_dirname(bin);
  std::string folder = home;
  g_free(home);
  g_free(bin);
  g_free(self);
  return folder;
}

}  // namespace

int main(int argc, char** argv) {
  auto& application = orvandel::interface::app::OApplication::get_singleton();
  application.set_app_home(installation_folder());
  return application.run(argc, argv);
}
