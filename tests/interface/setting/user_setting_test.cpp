/*
 * Exercises the user settings stored in orvandel.json, from their initial text to files that are
 * damaged or only partly readable. INITIAL is the reference: tests compare a fresh instance with
 * it or derive the expected text from it. The others write a file into a scratch folder, load it,
 * check the values and the one-time notice, then save and look at the file, the kept copy or a
 * second instance. As save takes no path, it relies on an earlier load, which may have failed.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "interface/setting/assistant_setting.hpp"
#include "interface/setting/data_grid_setting.hpp"
#include "interface/setting/editor_setting.hpp"
#include "interface/setting/general_setting.hpp"
#include "interface/setting/language_provider.hpp"
#include "interface/setting/logging_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/setting/network_setting.hpp"
#include "tests/vossa/log/log_test_support.hpp"

namespace user_setting_test {
namespace {

using orvandel::interface::setting::UserSetting;
using orvandel::tests::ScratchFolder;

// The file of settings at their initial values.
const char* const INITIAL = R"J({
  "assistant" : {
    "default-provider" : "",
    "default-model" : "",
    "providers" : [
    ]
  },
  "general" : {
    "broadcasting" : "",
    "background-titlebar" : "",
    "background-welcome" : "",
    "background-connections" : "",
    "update-url" : "https://updates.orvandel.org",
    "measurement-url" : "https://www.google-analytics.com/mp/collect",
    "measurement-id" : "G-7TK9WB5XRM",
    "measurement-secret" : "Zk1gLn8nLh4qRr2kTa0kJd"
  },
  "storage" : {
    "user-data" : "",
    "user-logs" : ""
  },
  "editor" : {
    "font-with-size" : "",
    "style-scheme" : "Adwaita"
  },
  "datagrid" : {
    "font-with-size" : "monospace 10",
    "color-bg-dark" : "rgba(0, 0, 0, 0.05)",
    "color-bg-light" : "rgba(255, 255, 255, 0.05)",
    "color-bg-dirty" : "rgba(245, 108, 108, 0.3)",
    "color-text" : "rgba(0, 0, 0, 1.0)",
    "color-integer" : "rgba(0, 0, 0, 1.0)",
    "color-float" : "rgba(0, 0, 0, 1.0)",
    "color-datetime" : "rgba(0, 0, 0, 1.0)",
    "color-binary" : "rgba(0, 0, 0, 1.0)",
    "color-spatial" : "rgba(0, 0, 0, 1.0)",
    "color-compute" : "rgba(0, 0, 0, 1.0)",
    "color-others" : "rgba(0, 0, 0, 1.0)",
    "color-dbnull" : "rgba(0, 0, 0, 1.0)",
    "color-current" : "rgba(204, 204, 204, 0.8)"
  },
  "network" : {
    "proxy-host" : "",
    "proxy-username" : "",
    "proxy-password" : ""
  },
  "logging" : {
  },
  "datatool" : {
    "external-editor" : ""
  },
  "extension" : {
    "loaded-plugins" : ""
  }
})J";

// Changes the first occurrence only. A missing text is reported as a test failure and skipped,
// since std::string::replace would throw on npos. The text is taken by value, so INITIAL can be
// passed again and again.
std::string replace(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Numbers and flags at their defaults are absent from the text, which is why "logging" is an empty
// object, while texts and dates appear even when empty.
TEST(UserSetting, InitialValuesWriteOnlyTextAndDates) { EXPECT_EQ(UserSetting::create()->to_text(), INITIAL); }

TEST(UserSetting, ChangedValuesAreWrittenAndDefaultsLeftOut) {
  ScratchFolder folder;
  auto settings = UserSetting::create();
  EXPECT_THROW(settings->load(folder.file("orvandel.json")), Glib::Error);  // first run: no file
  auto general = settings->get_general();
  general->set_window_width(1280);
  general->set_window_height(800);
  general->set_window_state(2);
  general->set_connecton_icon_size(128);
  general->set_broadcasting(Glib::DateTime::create_utc(2024, 3, 1, 10, 0, 0));
  settings->get_datagrid()->set_records_limit(10);
  settings->save();  // the path of the failed load

  // The expected text grows out of INITIAL by inserting each changed member at its fixed place,
  // since the order in the file does not follow the order of the setter calls.
  std::string expected = replace(INITIAL, R"(    "broadcasting" : "",)", R"(    "window-width" : 1280,
    "window-height" : 800,
    "window-state" : 2,
    "broadcasting" : "2024-03-01T10:00:00Z",)");
  // The icon size is a fractional number and is written as 128.0, unlike the whole numbers of the
  // window.
  expected = replace(expected, R"(    "background-connections" : "",
)",
                     R"(    "background-connections" : "",
    "connecton-icon-size" : 128.0,
)");
  expected = replace(expected, R"(  "datagrid" : {
)",
                     R"(  "datagrid" : {
    "records-limit" : 10,
)");
  EXPECT_EQ(folder.read("orvandel.json"), expected);
  struct stat info {};
  ASSERT_EQ(stat(folder.file("orvandel.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Read back, the same values; a second save writes the same text; back at the default, the
  // member is gone again.
  auto again = UserSetting::create();
  again->load(folder.file("orvandel.json"));
  EXPECT_EQ(again->get_datagrid()->get_records_limit(), 10);
  EXPECT_EQ(again->get_general()->get_connecton_icon_size(), 128.0);
  EXPECT_TRUE(again->get_general()->get_broadcasting().equal(Glib::DateTime::create_utc(2024, 3, 1, 10, 0, 0)));
  EXPECT_EQ(again->to_text(), expected);
  // 96 is the default size, so the member must vanish from the text instead of being written as
  // 96.0.
  again->get_general()->set_connecton_icon_size(96);
  EXPECT_EQ(again->to_text().find("connecton-icon-size"), std::string::npos);
}

TEST(UserSetting, LenientReadingOfMembers) {
  ScratchFolder folder;
  // Pairs a file's text with the checks to run on the settings loaded from it; the loop below
  // gives each case an instance of its own.
  struct Case {
    const char* text;
    std::function<void(UserSetting&)> check;
  };
  const Case cases[] = {
      {"{}", [](UserSetting& s) { EXPECT_EQ(s.to_text(), INITIAL); }},
      {R"({"general": 5, "editor": "x"})", [](UserSetting& s) { EXPECT_EQ(s.to_text(), INITIAL); }},
      // Members another version wrote go back into the file, where they stood.
      {R"({"left-by-another-version": {"a": 1}, "logging": {"unknown": 1, "logger-level": 2}})",
       [](UserSetting& s) {
         // Known members are written first: "unknown" stood before "logger-level" in the input and
         // follows it in the output.
         EXPECT_EQ(s.get_logging()->get_logger_level(), 2);
         EXPECT_NE(s.to_text().find("  \"logging\" : {\n    \"logger-level\" : 2,\n    \"unknown\" : 1\n  }"),
                   std::string::npos)
             << s.to_text();
         // The closing braces in the searched text pin an unknown root member to the end of the
         // file, after the known sections.
         EXPECT_NE(s.to_text().find("  \"left-by-another-version\" : {\n    \"a\" : 1\n  }\n}"), std::string::npos)
             << s.to_text();
         EXPECT_TRUE(s.get_file().take_notice().empty());
       }},
      // Values of the wrong type or out of range stay at their defaults (never wrapped) and are told.
      {R"({"general": {"connecton-icon-size": 128, "recent": "7", "broadcasting": "2024-03-01T10:00:00"},
           "datagrid": {"records-limit": 99999999999, "submit-mode": 4294967298, "font-with-size": 7}})",
       [](UserSetting& s) {
         // A number written without a fraction is accepted for a fractional member.
         EXPECT_EQ(s.get_general()->get_connecton_icon_size(), 128.0);
         // The text "7" is not converted to a number, so the default 6 remains.
         EXPECT_EQ(s.get_general()->get_recent(), 6u);
         // A date without a zone is UTC.
         EXPECT_EQ(s.get_general()->get_broadcasting().to_unix(), 1709287200);
         EXPECT_EQ(s.get_datagrid()->get_records_limit(), 1000);
         // 4294967298 is 2^32 + 2 and would become 2 if cut to 32 bits; the expected 0 shows that
         // it was refused.
         EXPECT_EQ(s.get_datagrid()->get_submit_mode(), 0u);
         EXPECT_EQ(s.get_datagrid()->get_font_with_size(), "monospace 10");
         const std::string notice = s.get_file().take_notice();
         // The notice names a member by its path, section first, so that equal names in different
         // sections stay distinguishable.
         for (const char* named :
              {"general.recent", "datagrid.records-limit", "datagrid.submit-mode", "datagrid.font-with-size"})
           EXPECT_NE(notice.find(named), std::string::npos) << named << " in " << notice;
       }},
      {R"({"datagrid": {"records-limit": 1000.5}, "general": 5})",
       [](UserSetting& s) {
         // A whole-number member does not take a fraction, so the limit stays at its default of
         // 1000.
         EXPECT_EQ(s.get_datagrid()->get_records_limit(), 1000);
         EXPECT_NE(s.get_file().take_notice().find("general"), std::string::npos);
       }},
  };
  for (const auto& c : cases) {
    // Adds the case's text to a failure message, which otherwise would not tell which entry of the
    // table failed.
    SCOPED_TRACE(c.text);
    folder.write("orvandel.json", c.text);
    auto settings = UserSetting::create();
    settings->load(folder.file("orvandel.json"));
    c.check(*settings);
  }
}

// Numbers the program does not know go back into the file as they were written, whatever their
// size; its own fractions are written so that the file reads again.
TEST(UserSetting, NumbersGoBackAsTheyWereWritten) {
  ScratchFolder folder;
  // These spellings would not survive a trip through a number type. 18446744073709551616 is 2^64,
  // one past the unsigned 64-bit range, and -9223372036854775809 is one below the signed range;
  // "2.50", "-0" and "-1.5E-7" would lose their form when printed again.
  const std::vector<std::string> numbers{
      "18446744073709551616", "-9223372036854775809", "1e308", "0.1", "-0", "-1.5E-7", "2.50", "9223372036854775807"};
  std::string own;
  // Yields members n0 to n7, each with a leading comma because they are appended after the icon
  // size, for example ", \"n3\": 0.1".
  for (std::size_t i = 0; i < numbers.size(); ++i) own += ", \"n" + std::to_string(i) + "\": " + numbers[i];
  // In a raw string the backslash is kept, so the file holds the six-character JSON escape for the
  // control character, and it must come back in the same form.
  folder.write("orvandel.json", R"({"general": {"connecton-icon-size": 1e2)" + own + R"(},
    "elsewhere": {"list": [)" + numbers[0] +
                                    ", " + numbers[2] + R"(, "\u0001#5"]}})");
  auto settings = UserSetting::create();
  settings->load(folder.file("orvandel.json"));
  EXPECT_EQ(settings->get_general()->get_connecton_icon_size(), 100.0);
  EXPECT_TRUE(settings->get_file().take_notice().empty());
  // The same magnitude as one of the kept numbers, but set by the program. It is printed as
  // 1e+308, whereas the unknown member keeps its spelling 1e308.
  settings->get_general()->set_connecton_icon_size(1e308);
  settings->save();
  const std::string text = folder.read("orvandel.json");
  for (std::size_t i = 0; i < numbers.size(); ++i)
    EXPECT_NE(text.find("\"n" + std::to_string(i) + "\" : " + numbers[i]), std::string::npos) << numbers[i] << text;
  EXPECT_NE(text.find("\"list\" : [\n      18446744073709551616,\n      1e308,\n      \"\\u0001#5\"\n    ]"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"connecton-icon-size\" : 1e+308,"), std::string::npos) << text;

  // The file reads again, whole, and is written the same.
  auto again = UserSetting::create();
  again->load(folder.file("orvandel.json"));
  EXPECT_TRUE(again->get_file().take_notice().empty());
  EXPECT_EQ(again->get_general()->get_connecton_icon_size(), 1e308);
  EXPECT_EQ(again->to_text(), text);
}

// The assistant's providers and models keep members of their own; what they cannot hold is told
// and the file kept beside, as everywhere else.
TEST(UserSetting, AssistantProvidersKeepTheirMembersAndSayWhatTheyCouldNotRead) {
  ScratchFolder folder;
  // Two values cannot be held, a timeout that is too large and a text where a token count belongs.
  // The x- members are unknown and must not be lost.
  const std::string text = R"({"assistant": {"default-provider": "p", "x-root": 1e308, "providers": [
    {"name": "p", "title": "P", "api-url": "https://ai.example/v1", "timeout-in-seconds": 99999999999,
     "x-org": "acme", "x-limits": {"rpm": 18446744073709551616},
     "models": [{"name": "m", "context": 0.1, "max-input-tokens": "many"}]}]}})";
  folder.write("orvandel.json", text);
  auto settings = UserSetting::create();
  settings->load(folder.file("orvandel.json"));
  const auto& providers = settings->get_assistant()->get_providers();
  ASSERT_EQ(providers.size(), 1u);
  // The refused timeout leaves the provider at its default of 120, and the rest of the provider is
  // still loaded.
  EXPECT_EQ(providers[0]->get_timeout_in_seconds(), 120);
  const std::string notice = settings->get_file().take_notice();
  // Entries of arrays are named by a zero-based index, so the message points at one provider and
  // one model.
  for (const char* named :
       {"assistant.providers[0].timeout-in-seconds", "assistant.providers[0].models[0].max-input-tokens"})
    EXPECT_NE(notice.find(named), std::string::npos) << named << " in " << notice;

  settings->save();
  // Saving replaces the refused values, so the original text has to be set aside first. The path
  // is asserted because the next line reads from it.
  ASSERT_FALSE(settings->get_file().get_kept_copy().empty());
  EXPECT_EQ(ScratchFolder::read_file(settings->get_file().get_kept_copy()), text);
  const std::string saved = folder.read("orvandel.json");
  // One member is checked at each of four depths: the assistant, a provider, an object inside that
  // provider, and a model.
  for (const char* kept :
       {"\"x-root\" : 1e308", "\"x-org\" : \"acme\"", "\"rpm\" : 18446744073709551616", "\"context\" : 0.1"})
    EXPECT_NE(saved.find(kept), std::string::npos) << kept << " in " << saved;
  // A copy keeps them too (a preset added from the catalogue).
  auto again = UserSetting::create();
  again->load(folder.file("orvandel.json"));
  // An empty notice shows that the refused values were not written back; otherwise they would be
  // told again on this load.
  EXPECT_TRUE(again->get_file().take_notice().empty());
  auto copy = again->get_assistant()->get_providers()[0]->copy();
  again->get_assistant()->get_providers().push_back(copy);
  // The first and last positions differ only if the member occurs at least twice, once in the
  // provider and once in its copy. If it were missing, both searches would give npos and the check
  // would fail.
  EXPECT_NE(again->to_text().rfind("\"x-org\" : \"acme\""), again->to_text().find("\"x-org\" : \"acme\""));
}

TEST(UserSetting, AFileReadInPartIsKeptBesideBeforeTheNextSave) {
  ScratchFolder folder;
  const std::string text = R"({"datagrid": {"records-limit": "many"}, "general": {"favorite": 9}})";
  folder.write("orvandel.json", text);
  auto settings = UserSetting::create();
  settings->load(folder.file("orvandel.json"));
  // One unreadable member does not stop the others from being read.
  EXPECT_EQ(settings->get_general()->get_favorite(), 9u);
  settings->save();
  ASSERT_FALSE(settings->get_file().get_kept_copy().empty());
  EXPECT_EQ(ScratchFolder::read_file(settings->get_file().get_kept_copy()), text);
  struct stat info {};
  ASSERT_EQ(stat(folder.file("orvandel.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  settings->save();  // once only
  // Two names are the settings file and its kept copy; a second copy would make three.
  EXPECT_EQ(folder.names().size(), 2u);
}

TEST(UserSetting, ProxyPasswordIsStoredEncryptedAndReadBackPlain) {
  ScratchFolder folder;
  // An older file with the password in the clear.
  folder.write("orvandel.json", R"({"network": {"proxy-using": true, "proxy-password": "s3cret"}})");
  auto settings = UserSetting::create();
  settings->load(folder.file("orvandel.json"));
  // A password that was never encrypted has to pass through load unchanged.
  EXPECT_EQ(settings->get_network()->get_proxy_password(), "s3cret");
  settings->save();
  const std::string text = folder.read("orvandel.json");
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  EXPECT_EQ(settings->get_network()->get_proxy_password(), "s3cret");  // memory keeps it plain
  auto again = UserSetting::create();
  again->load(folder.file("orvandel.json"));
  // Loading already gives the plain password back, so users of this section need no separate
  // decrypting step, unlike the server profiles.
  EXPECT_EQ(again->get_network()->get_proxy_password(), "s3cret");
}

TEST(UserSetting, DamagedFileIsKeptBesideBeforeTheNextSave) {
  // The first text is valid JSON with an array as its root; the second breaks off and cannot be
  // parsed at all.
  const char* const damaged[] = {"[1, 2]", "{\"general\": {"};
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    ScratchFolder folder;
    folder.write("orvandel.json", text);
    auto settings = UserSetting::create();
    // Set before the load, to a value other than the default, so that a section that was reset or
    // partly filled would show.
    settings->get_datagrid()->set_records_limit(500);
    try {
      settings->load(folder.file("orvandel.json"));
      ADD_FAILURE() << "loaded";
    } catch (const Glib::Error& error) {
      // Domain, code and message are pinned for the wrong root only; the text that breaks off just
      // has to raise a Glib::Error.
      if (text[0] == '[') {
        EXPECT_EQ(error.domain(), g_quark_from_static_string("UserSetting"));
        EXPECT_EQ(error.code(), -2);
        EXPECT_STREQ(error.what(), "Load user setting file failure");
      }
    }
    EXPECT_EQ(settings->get_datagrid()->get_records_limit(), 500);  // sections untouched
    // The notice is left behind even though load threw, and taking it empties it.
    EXPECT_FALSE(settings->get_file().take_notice().empty());
    EXPECT_TRUE(settings->get_file().take_notice().empty());  // told once
    settings->save();
    const std::string kept = settings->get_file().get_kept_copy();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(ScratchFolder::read_file(kept), text);
    // The kept copy holds the damaged text while the settings file now holds the values from
    // memory.
    EXPECT_NE(folder.read("orvandel.json").find("\"records-limit\" : 500"), std::string::npos);
    settings->save();  // later saves just write
    EXPECT_EQ(folder.names().size(), 2u);
  }
}

TEST(UserSetting, SettersNotifyOnlyOnChange) {
  auto general = UserSetting::create()->get_general();
  int notes = 0;
  general->signal_notify().connect([&](const std::string&) { ++notes; });
  // 6 is the initial value, and an empty DateTime stands for the initial broadcasting, so neither
  // call changes anything and the count stays at 0.
  general->set_recent(6);
  general->set_broadcasting(Glib::DateTime());
  EXPECT_EQ(notes, 0);
  general->set_recent(7);
  EXPECT_EQ(notes, 1);
}

}  // namespace
}  // namespace user_setting_test
