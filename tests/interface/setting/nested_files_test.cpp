// Settings files are read with json-glib, which reads nested values by recursion: a file nested
// far deeper than any the program writes is refused by name, never parsed.
#include <json-glib/json-glib.h>

#include <functional>
#include <string>

#include <glibmm/error.h>
#include <glibmm/fileutils.h>
#include <gtest/gtest.h>

#include "interface/business/subscribe_timeline.hpp"
#include "interface/intellisense/json_file.hpp"
#include "interface/setting/layout_setting.hpp"
#include "interface/setting/server_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "tests/vossa/log/log_test_support.hpp"

namespace nested_files_test {
namespace {

using namespace orvandel::interface;
using orvandel::tests::ScratchFolder;

// Puts the same text before five readers. They report a refusal in different ways, so each case
// turns its own way into one string, which must contain the path.
TEST(NestedFiles, SettingsFilesNestedTooDeepAreRefusedByName) {
  ScratchFolder folder;
  // The brackets balance, 100000 opened and 100000 closed, so the text is well formed and its
  // depth is the one reason to refuse it.
  const std::string deep = "{\"servers\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
  // Each reader throws, or gives nothing, and a settings file tells which file it was.
  struct Case {
    const char* name;
    std::function<std::string(const std::string& path)> read;
  } cases[] = {
      {"servers.json",
       [](const std::string& path) {
         auto servers = setting::ServerSetting::create();
         EXPECT_THROW(servers->load(path), Glib::Error);
         return servers->get_file().take_notice();
       }},
      {"orvandel.json",
       [](const std::string& path) {
         auto settings = setting::UserSetting::create();
         EXPECT_THROW(settings->load(path), Glib::Error);
         return settings->get_file().take_notice();
       }},
      {"layout.json",
       [](const std::string& path) {
         auto layout = setting::LayoutSetting::create();
         EXPECT_THROW(layout->load(path), Glib::Error);
         return layout->get_file().take_notice();
       }},
      {"intellisense.json",
       [](const std::string& path) {
         // This reader answers with null instead of throwing. The null is the actual check; the
         // returned path merely satisfies the shared comparison below.
         JsonNode* root = intellisense::JsonFile::parse(path);
         EXPECT_EQ(root, nullptr);
         // Reached with a node only when the check above has failed; the node is then released
         // here.
         if (root) json_node_unref(root);
         return path;
       }},
      {"timeline.json",
       [](const std::string& path) {
         try {
           business::SubscribeTimeline::load(path);
         } catch (const Glib::Error& error) {
           return std::string(error.what());
         }
         // This word does not contain the path, so a file that loads after all fails the
         // comparison below.
         return std::string("loaded");
       }},
  };
  for (const auto& c : cases) {
    const std::string path = folder.file(c.name);
    Glib::file_set_contents(path, deep);
    const std::string told = c.read(path);
    EXPECT_NE(told.find(path), std::string::npos) << c.name << ": " << told;
    // Removes whatever the folder lists, including files a reader may have put beside its own, so
    // each case starts with an empty folder.
    for (const auto& name : folder.names()) g_remove(folder.file(name).c_str());
  }
}

}  // namespace
}  // namespace nested_files_test
