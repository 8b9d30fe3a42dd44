/*
 * Exercises the stored snippet and keyword lists on real files: seeding, loading, saving and
 * reading back, then the registry that shares snippet sets by key and the parser that splits a
 * function line. create() takes a folder and writes a default file where none exists; load() reads
 * the file into the object and save() writes it back. Tests that check what reached the disk read
 * the file directly or load it through a second object. The registry is a singleton, so a set
 * registered in it outlives the test unless it is shut down by its key.
 */
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "interface/intellisense/collector_base.hpp"
#include "interface/intellisense/data_host_manager.hpp"
#include "interface/intellisense/intelli_setting.hpp"
#include "interface/intellisense/snippet_setting.hpp"
#include "marnel/setting/server.hpp"
#include "tests/vossa/log/log_test_support.hpp"

namespace settings_files_test {
namespace {

using namespace orvandel::interface::intellisense;
using orvandel::tests::ScratchFolder;

// The GUI library serves its resource bundle as soon as it is loaded.
class SettingsFiles : public ::testing::Test {
protected:
  ScratchFolder m_folder;
};

TEST_F(SettingsFiles, ANewSnippetSetIsSeededWithTheBuiltInSnippets) {
  // create() alone writes the file but leaves the model empty; the three snippets arrive with
  // load().
  auto set = SnippetSetting::create(m_folder.path());
  ASSERT_TRUE(Glib::file_test(m_folder.file("snippets.json"), Glib::FileTest::EXISTS));
  struct stat info {};
  ASSERT_EQ(stat(m_folder.file("snippets.json").c_str(), &info), 0);
  // st_mode also carries the file type, so it is masked down to the permission bits. 0600 lets
  // only the owner read and write.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_TRUE(set->load());
  auto model = set->get_model();
  ASSERT_EQ(model->get_n_items(), 3u);
  auto update = model->get_item(0);
  EXPECT_EQ(update->get_trigger(), "UPDATE_ROWS");
  EXPECT_EQ(update->get_database(), "General");
  EXPECT_EQ(update->get_category(), "DML");
  EXPECT_EQ(update->get_text(), "UPDATE table_reference \nSET column_1 = expr1 \nWHERE where_condition;");
  EXPECT_EQ(update->get_placeholders(), (std::vector<CodeUnit::TextUnit>{{8, 23}, {29, 37}, {40, 45}, {53, 68}}));
  EXPECT_EQ(model->get_item(1)->get_trigger(), "CASE_DIRECT");
  EXPECT_TRUE(model->get_item(2)->get_placeholders().empty());

  // Loading again appends: the model is not emptied first.
  ASSERT_TRUE(set->load());
  EXPECT_EQ(model->get_n_items(), 6u);
}

// A snippet named as a keyword takes the keyword and Enter for its template: no built-in one is. A
// stored copy of the built-in that once was takes its new name; a user's own of that name stays.
TEST_F(SettingsFiles, NoBuiltInSnippetIsNamedAsAKeyword) {
  const std::string profile = m_folder.file("Profile");
  // The keyword file lives in the Profile subfolder, while the snippet file lies directly in the
  // scratch folder.
  g_mkdir(profile.c_str(), 0700);
  auto keywords = IntelliSetting::create(m_folder.path());
  ASSERT_TRUE(keywords->load());
  auto snippets = SnippetSetting::create(m_folder.path());
  ASSERT_TRUE(snippets->load());
  for (const char* vendor : {"MYSQL", "MARIADB"}) {
    const auto& words = keywords->get_settings().at(vendor)->get_keywords();
    for (guint i = 0; i < snippets->get_model()->get_n_items(); ++i) {
      const std::string trigger = snippets->get_model()->get_item(i)->get_trigger();
      // The comparison ignores ASCII case, so a trigger such as "update" would clash with the
      // keyword UPDATE as well.
      for (const auto& word : words) EXPECT_NE(g_ascii_strcasecmp(word.c_str(), trigger.c_str()), 0) << vendor;
    }
  }
  g_remove(Glib::build_filename(profile, "intellisense.json").c_str());
  g_rmdir(profile.c_str());

  // Both entries have the trigger UPDATE, so only the text can tell them apart: the first carries
  // the text of the built-in and is renamed on load, the second does not and keeps its name.
  m_folder.write("snippets.json", R"([
    {"trigger": "UPDATE", "text": "UPDATE table_reference \nSET column_1 = expr1 \nWHERE where_condition;"},
    {"trigger": "UPDATE", "text": "UPDATE t SET a = 1;"}])");
  auto stored = SnippetSetting::create(m_folder.path());
  ASSERT_TRUE(stored->load());
  ASSERT_EQ(stored->get_model()->get_n_items(), 2u);
  EXPECT_EQ(stored->get_model()->get_item(0)->get_trigger(), "UPDATE_ROWS");
  EXPECT_EQ(stored->get_model()->get_item(1)->get_trigger(), "UPDATE");
}

TEST_F(SettingsFiles, SnippetsAreSavedInMemberOrderWithTwoBlanksAndReadBack) {
  // The 3 among the placeholders and the 42 among the snippets are not objects. Loading drops them
  // and still succeeds, which leaves one snippet with one placeholder.
  m_folder.write("snippets.json",
                 R"([{"trigger": "sel", "text": "SELECT 1", "placeholders": [{"start": 7, "end": 8}, 3]}, 42])");
  auto set = SnippetSetting::create(m_folder.path());
  ASSERT_TRUE(set->load());
  auto model = set->get_model();
  ASSERT_EQ(model->get_n_items(), 1u);
  // A missing member is empty, not the default of a new snippet.
  EXPECT_EQ(model->get_item(0)->get_database(), "");
  // The angle brackets and the ampersand have to reach the file as they are, without being
  // escaped.
  model->get_item(0)->set_description("one <row> & more");
  ASSERT_TRUE(set->save());

  const std::string text = m_folder.read("snippets.json");
  // rfind() with position 0 can match only at the start, so this is a prefix test. It fixes the
  // indent, the blanks around the colon and the member order, and leaves the rest of the text
  // open.
  EXPECT_EQ(text.rfind("[\n  {\n    \"trigger\" : \"sel\",\n    \"database\" : \"\",\n    \"category\" : \"\",\n"
                       "    \"description\" : \"one <row> & more\",\n    \"text\" : \"SELECT 1\",\n"
                       "    \"placeholders\" : [\n      {\n        \"start\" : 7,",
                       0),
            0u)
      << text;
  // A second object on the same file shows that the placeholder survived the save and that the
  // stray 3 did not come back.
  auto again = SnippetSetting::create(m_folder.path());
  ASSERT_TRUE(again->load());
  EXPECT_EQ(again->get_model()->get_item(0)->get_placeholders(), (std::vector<CodeUnit::TextUnit>{{7, 8}}));
}

TEST_F(SettingsFiles, AMalformedSnippetFileLoadsNothingAndIsKeptBeside) {
  m_folder.write("snippets.json", "[{");
  auto set = SnippetSetting::create(m_folder.path());
  EXPECT_FALSE(set->load());
  // A save after it cannot write over the user's text: that is kept under a dated name.
  set->get_model()->append(CodeUnit::create());
  ASSERT_TRUE(set->save());
  std::vector<std::string> kept;
  // The trailing dot in the prefix keeps the newly saved snippets.json itself out of the list.
  for (const auto& name : m_folder.names())
    if (name.rfind("snippets.json.", 0) == 0) kept.push_back(name);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(m_folder.read(kept[0]), "[{");
  // An object in place of the array is still valid JSON: load() reports success and adds nothing,
  // unlike the cut-off text above.
  m_folder.write("snippets.json", R"({"trigger": "x"})");
  auto other = SnippetSetting::create(m_folder.path());
  EXPECT_TRUE(other->load());
  EXPECT_EQ(other->get_model()->get_n_items(), 0u);
}

TEST_F(SettingsFiles, TheKeywordFileIsSeededAsOneLineAndHoldsSixVendors) {
  const std::string profile = m_folder.file("Profile");
  g_mkdir(profile.c_str(), 0700);
  auto setting = IntelliSetting::create(m_folder.path());
  const std::string path = Glib::build_filename(profile, "intellisense.json");
  // The text is read before load() and save(), so it is what create() wrote. The save further down
  // breaks it into lines.
  const std::string text = ScratchFolder::read_file(path);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  ASSERT_TRUE(setting->load());
  std::vector<std::string> keys;
  for (const auto& [key, vendor] : setting->get_settings()) keys.push_back(key);
  // The vectors are compared element by element, so this also fixes the order in which the vendors
  // are iterated: alphabetical.
  EXPECT_EQ(keys, (std::vector<std::string>{"MARIADB", "MYSQL", "ODBC", "POSTGRESQL", "SQLITE", "SQLSERVER"}));
  // This refers into the setting's own data, which must stay alive until the last comparison
  // below.
  const auto& mysql = *setting->get_settings().at("MYSQL");
  EXPECT_GT(mysql.get_keywords().size(), 600u);
  EXPECT_GT(mysql.get_functions().size(), 200u);
  EXPECT_EQ(mysql.get_functions().front(), "ABS()");

  // Saved with four blanks, and read back the same.
  ASSERT_TRUE(setting->save());
  EXPECT_EQ(ScratchFolder::read_file(path).rfind("{\n    \"vendors\" : [\n        {\n", 0), 0u);
  // The constructor takes the path of the file itself, whereas create() takes the folder above
  // Profile.
  auto again = std::make_shared<IntelliSetting>(path);
  ASSERT_TRUE(again->load());
  EXPECT_EQ(again->get_settings().at("MYSQL")->get_keywords(), mysql.get_keywords());
  // g_rmdir() removes only an empty folder, so the file has to go first.
  g_remove(path.c_str());
  g_rmdir(profile.c_str());
}

TEST_F(SettingsFiles, VendorsAreKeyedInUpperCaseAndALaterOneReplacesAnEarlier) {
  // The raw string needs the delimiter j because the JSON holds a closing parenthesis followed by
  // a quote, in "ABS()", which would end a plain raw string early. The entry without a vendor name
  // and the number 7 are both skipped.
  m_folder.write("lists.json", R"j({"vendors": [{"vendor": "MySql", "keywords": ["A"]}, {},
                                   {"vendor": "MYSQL", "keywords": ["B", 7], "functions": ["ABS()"]}]})j");
  IntelliSetting setting(m_folder.file("lists.json"));
  ASSERT_TRUE(setting.load());
  ASSERT_EQ(setting.get_settings().size(), 1u);
  // MySql and MYSQL fall on one key. The later entry replaces the whole earlier one instead of
  // merging with it, so "A" is gone.
  EXPECT_EQ(setting.get_settings().at("MYSQL")->get_keywords(), (std::vector<std::string>{"B"}));

  m_folder.write("array.json", "[]");
  IntelliSetting array(m_folder.file("array.json"));
  // load() refuses a root that is an array, and below it refuses a file that does not exist.
  EXPECT_FALSE(array.load());
  IntelliSetting missing(m_folder.file("missing.json"));
  EXPECT_FALSE(missing.load());
}

TEST(SnippetScopes, EachModeHasItsKeyAndFolderAndSetsAreSharedAndSavedOnShutdown) {
  orvandel::tests::ScratchFolder folder;
  auto server = orvandel::model::setting::Server::create_with_provider("MySQL");
  // The title becomes a folder name: the leading dots are dropped and each slash turns into an
  // underscore, so "../prod/main" gives "_prod_main" and the folder stays below MySQL.
  server->set_title("../prod/main");
  auto& registry = DataHostManager::get_singleton();
  // The first argument picks the scope: 0 is keyed GLOBAL, 1 by the provider name and 2 by the
  // server's uuid.
  const std::string global = registry.register_scope(0, *server, folder.path());
  const std::string provider = registry.register_scope(1, *server, folder.path());
  const std::string connection = registry.register_scope(2, *server, folder.path());
  EXPECT_EQ(global, "GLOBAL");
  EXPECT_EQ(provider, "MySQL");
  EXPECT_EQ(connection, server->get_uuid());
  const std::string connection_file = Glib::build_filename(folder.path(), "MySQL", "_prod_main", "snippets.json");
  EXPECT_TRUE(Glib::file_test(connection_file, Glib::FileTest::EXISTS));
  EXPECT_EQ(registry.get_snippets(connection)->get_n_items(), 3u);

  // A second registration of a key keeps the first set; shutting it down saves edits first.
  registry.register_snippets(connection, folder.path());
  auto model = registry.get_snippets(connection);
  // One of the three seeded snippets is removed in memory only. Shutting the key down has to write
  // the file, or the reread below would still find three.
  model->remove(0);
  registry.shutdown_snippets(connection);
  EXPECT_FALSE(registry.get_snippets(connection));
  auto reread = SnippetSetting::create(Glib::build_filename(folder.path(), "MySQL", "_prod_main"));
  reread->load();
  EXPECT_EQ(reread->get_model()->get_n_items(), 2u);

  registry.shutdown();
  // shutdown() leaves the snippet sets registered, so the remaining two are shut down by key to
  // keep them from later users of the singleton.
  EXPECT_TRUE(registry.get_snippets("GLOBAL"));
  registry.shutdown_snippets("GLOBAL");
  registry.shutdown_snippets("MySQL");
  for (const auto* path : {"MySQL/_prod_main/snippets.json", "MySQL/snippets.json"})
    g_remove(folder.file(path).c_str());
  // The inner folder goes before the outer one, since each must be empty when it is removed.
  g_rmdir(folder.file("MySQL/_prod_main").c_str());
  g_rmdir(folder.file("MySQL").c_str());
}

TEST(FunctionLines, NameAndTypeOfEachForm) {
  // The word before the parenthesis is the name and a word ahead of it the type: "INT ABS(X)"
  // gives ABS and INT, and "MEMBER OF()" gives OF and MEMBER. With no such word the type is
  // "Unknown", and blanks inside the parentheses do not count. "count(*)" and a line without
  // parentheses stay whole, with an empty type.
  const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> cases = {
      {"ABS()", {"ABS", "Unknown"}},
      {"abs(X)", {"abs", "Unknown"}},
      {"DATE_FORMAT(date, format)", {"DATE_FORMAT", "Unknown"}},
      {"INT ABS(X)", {"ABS", "INT"}},
      {"count(*)", {"count(*)", ""}},
      {"GROUPING", {"GROUPING", ""}},
      {"MEMBER OF()", {"OF", "MEMBER"}},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(CollectorBase::parse_function(line), expected) << line;
}

}  // namespace
}  // namespace settings_files_test
