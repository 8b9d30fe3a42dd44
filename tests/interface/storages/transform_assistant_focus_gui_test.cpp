/*
 * Drives the transform wizard through real GTK widgets against a live MySQL-type server: a fixture
 * creates a second database and a saved server profile, and the tests pick that profile on both
 * sides and walk the pages with Next. Page positions run from the source connection (0) through
 * target, objects and summary to the output page (4), where the run takes place. Choices end up as
 * string keys in one options map, which the pages, the options dialog, saved profiles and the
 * engine share, so most checks read that map. Loading is asynchronous, so a step that needs its
 * result first iterates the main loop until the result is there. The last tests compare the rows
 * in the target database with the source and with the messages shown.
 */
#include "interface/storages/Transform/transform_assistant.hpp"

#include <adwaita.h>

#include <functional>
#include <vector>

#include <giomm/simpleactiongroup.h>
#include <glibmm/fileutils.h>
#include <gtkmm/button.h>
#include <gtkmm/columnview.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/switch.h>
#include <gtkmm/treelistmodel.h>
#include <gtkmm/treelistrow.h>

#include "interface/actions/tool_actions.hpp"
#include "interface/business/connection_manager.hpp"
#include "interface/datagrid/grid_cell.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/setting/server_setting.hpp"
#include "interface/storages/Transform/connection_pages.hpp"
#include "interface/storages/Transform/field_mapping.hpp"
#include "interface/storages/Transform/objects_page.hpp"
#include "interface/storages/Transform/options_dialog.hpp"
#include "interface/storages/Transform/output_page.hpp"
#include "interface/storages/Transform/recordset.hpp"
#include "interface/storages/Transform/summary_page.hpp"
#include "interface/widgets/table_rows.hpp"
#include "marnel/setting/server.hpp"
#include "tests/interface/executor/sql_page_test.hpp"
#include "tests/support/gui/file_picker_stub.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/temp_folder.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/helpers/password_helper.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"
#include "vossa/transform/itransform.hpp"

namespace orvandel::interface::storages::transform::transform_assistant_focus_gui_test {
namespace {

using business::ConnectionManager;

// Holds what the wizard tests share: a target database beside the fixture's own, a server profile
// registered with the service, and at most one wizard on the heap. The helpers build on each
// other, from open_wizard and choose up to to_objects_page. Their ASSERT macros return only from
// the helper itself, so the calling test goes on after a failure there.
class TransformAssistantTest : public tests::SqlPageTest {
protected:
  void SetUp() override {
    SqlPageTest::SetUp();
    // Without animations a page or row reaches its final state at once, so waits and screenshots
    // do not meet a half-finished transition.
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    // A fatal failure in the base SetUp returns only from that function; this check keeps the
    // lines below from using a database that was not set up.
    if (HasFatalFailure()) return;
    m_target = m_db.database() + "_to";
    // The DROP first clears a database of the same name left by a run that did not reach TearDown.
    client("DROP DATABASE IF EXISTS `" + m_target + "`; CREATE DATABASE `" + m_target + "`");
    m_server = orvandel::model::setting::Server::create_with_provider("MySQL");
    m_server->set_title("transform " + m_db.database());
    m_server->set_host(m_db.account().host);
    m_server->set_port(static_cast<std::uint16_t>(m_db.account().port));
    m_server->set_username(m_db.account().user);
    m_server->set_password(m_db.account().password);
    // Works on the profile in place, so it comes after the password is set and before the profile
    // is registered, which is where the wizard's pages find it.
    vossa::helpers::PasswordHelper::encrypt_password(*m_server);
    helpers::ServiceHelper::servers()->append(m_server, "", "");
  }
  // Undoes SetUp in reverse: the wizard goes first and the main loop settles while profile and
  // databases still exist, then the profile and the target database are removed. The base comes
  // last because client() still needs its account. m_server is null when SetUp returned early.
  void TearDown() override {
    delete wizard;
    wizard = nullptr;
    tests::settle();
    if (m_server) helpers::ServiceHelper::servers()->remove(m_server, "", "");
    client("DROP DATABASE IF EXISTS `" + m_target + "`");
    SqlPageTest::TearDown();
  }
  // Runs SQL outside the wizard's own connection, so checks see what the server really holds. An
  // empty database argument means the fixture's database. The output is plain text with a tab
  // between columns and a newline after each row, as in "20\t420\n", and expected strings must
  // include that newline.
  std::string client(const std::string& sql, const std::string& database = {}) {
    auto result = tests::run_client(m_db.account(), database.empty() ? m_db.database() : database, sql);
    EXPECT_TRUE(result.ok) << result.error;
    return result.output;
  }
  // Leaves the wizard in the fixture's pointer for TearDown to delete. A test that opens a second
  // one must delete the first beforehand, since the pointer is simply overwritten.
  void open_wizard(TransformMode mode) {
    wizard = new TransformAssistant(mode);
    wizard->present();
    ASSERT_TRUE(tests::laid_out(GTK_WIDGET(wizard->gobj())));
  }
  // Presses Next and waits for the given zero-based page. Passing the current position checks a
  // refusal: next(0) on the source page expects the wizard to stay there. On a timeout the
  // wizard's last refusal is printed as the likely reason.
  void next(unsigned expected) {
    tests::click(GTK_WIDGET(wizard->button_next.gobj()));
    ASSERT_TRUE(tests::iterate_until([&] { return wizard->get_position() == expected; })) << wizard->get_last_refusal();
  }
  // Matches by uuid, because the list may hold other profiles as well. When the profile is missing
  // the test is marked failed and 0 is returned, so the caller still gets an index.
  unsigned index_of_server(const ConnectionPage& page) {
    const auto& list = page.get_servers();
    for (unsigned i = 0; i < list.size(); ++i)
      if (list[i]->get_uuid() == m_server->get_uuid()) return i;
    ADD_FAILURE() << "the saved profile is not listed";
    return 0;
  }
  // Picks the test server and a database on one side, as a user does.
  void choose(ConnectionPage& page, const std::string& database) {
    page.select_server(index_of_server(page));
    // Idle alone is not enough, as it could also hold before the load has begun; the database list
    // must have entries before one can be selected.
    ASSERT_TRUE(tests::iterate_until([&] { return !page.get_busy() && page.databases->get_n_items() > 0; }));
    page.select_database(database);
    ASSERT_EQ(page.get_database(), database);
    // The schema is filled in after the database is picked, and the wait covers it so that a
    // following Next finds the page settled.
    ASSERT_TRUE(tests::iterate_until([&] { return !page.get_busy() && !page.get_schema().empty(); }));
  }

  // A transfer wizard from the fixture's database to the target, on its objects page once the
  // source database is listed there.
  void to_objects_page() {
    // The order matters: each Next is accepted only when the page before it is complete, and the
    // objects page lists the source database only after both connections are chosen.
    open_wizard(TransformMode::Transfer);
    choose(*wizard->source_page, m_db.database());
    next(1);
    choose(*wizard->target_page, m_target);
    next(2);
    auto& page = *wizard->objects_page;
    ASSERT_TRUE(tests::iterate_until([&] { return !page.get_loading() && page.find_row(m_db.database()); }));
  }

  // The fixture database's name with "_to" appended, so it is as distinct between runs as that
  // name is.
  std::string m_target;
  std::shared_ptr<orvandel::model::setting::Server> m_server;
  tests::TempFolder m_temp{"orvandel-transform"};
  // Owned by the fixture; a test that deletes it early must set it back to null, or TearDown would
  // delete it twice.
  TransformAssistant* wizard = nullptr;
};

TEST_F(TransformAssistantTest, ModesHaveTheirPagesCaptionAndEngine) {
  struct Case {
    TransformMode mode;
    const char* title;
  };
  for (const Case& c : {Case{TransformMode::Transfer, "Connections source - Data transfer"},
                        Case{TransformMode::SynchronizeData, "Connections source - Data synchronization"},
                        Case{TransformMode::SynchronizeStructure, "Connections source - Structure synchronization"}}) {
    // Dialogs built on the stack are never presented here; destroy() takes the window out of GTK's
    // toplevel list before the object goes out of scope.
    TransformAssistant dialog(c.mode);
    EXPECT_EQ(dialog.get_title(), c.title);
    ASSERT_TRUE(dialog.get_transformer());
    EXPECT_EQ(dialog.get_page(0), dialog.source_page);
    EXPECT_EQ(dialog.get_page(dialog.get_n_pages() - 1), dialog.output_page);
    // A key written after the engine was made is one the engine reads: they share the map.
    dialog.get_options()["OPTION|TARGET|DATABASE"] = "later";
    // The server set on the dialog must reach the engine, and so must clearing it: a null source
    // may not leave the engine holding the old connection.
    dialog.set_server_source(m_connection);
    EXPECT_EQ(dialog.get_transformer()->get_server_source(), m_connection);
    dialog.set_server_source(nullptr);
    EXPECT_EQ(dialog.get_transformer()->get_server_source(), nullptr);
    dialog.destroy();
  }
  // 7 is none of the three modes above. Such a wizard is still constructed, but with no pages and
  // no engine, so callers must check get_transformer() before use.
  TransformAssistant odd(static_cast<TransformMode>(7));
  EXPECT_EQ(odd.get_n_pages(), 0u);
  EXPECT_FALSE(odd.get_transformer());
  odd.destroy();
}

TEST_F(TransformAssistantTest, TheToolsCommandOpensTheTransferWizardWithoutAWorkspace) {
  actions::ToolActions tools;
  // The workspace source answers null, as it would with no workspace open, and the command must
  // still work.
  tools.set_workspace_source([] { return nullptr; });
  tools.get_group()->activate_action("transfer");
  TransformAssistant* shown = nullptr;
  ASSERT_TRUE(tests::iterate_until([&] {
    // The command hands back no pointer, so the dialog is looked for among the toplevel windows by
    // its type.
    for (auto* window : Gtk::Window::list_toplevels())
      if (auto* each = dynamic_cast<TransformAssistant*>(window); each && each->get_visible()) shown = each;
    return shown != nullptr;
  }));
  EXPECT_EQ(shown->get_mode(), TransformMode::Transfer);
  EXPECT_EQ(shown->get_title(), "Connections source - Data transfer");
  // The test does not own this dialog and may not use the pointer after closing it; the loop below
  // only asks whether a window of the type is left.
  shown->close();
  // Closed, it goes by itself.
  ASSERT_TRUE(tests::iterate_until([&] {
    for (auto* window : Gtk::Window::list_toplevels())
      if (dynamic_cast<TransformAssistant*>(window)) return false;
    return true;
  }));
}

TEST_F(TransformAssistantTest, ProfileSavesAndLoadsBackWithEveryKeyTheWizardKnows) {
  TransformAssistant first(TransformMode::Transfer);
  auto& options = first.get_options();
  options["OPTION|SOURCE|PROVIDER"] = "MySQL";
  // The quotes here, and the backticks, apostrophe and backslashes below, check that names and
  // filters survive JSON escaping. The filter's four backslashes are two in memory and have to be
  // four again in the file.
  options["OPTION|SOURCE|CHANNEL"] = "a \"quoted\" title";
  options["OPTION|SOURCE|DATABASE"] = "shop";
  options["OPTION|TARGET|DATABASE"] = "shop_copy";
  options["OPTION|RESULT|CONTINUE"] = "true";
  options["OPTION|RESULT|TABLE"] = "false";
  options["TABLE|it's `odd`|MODE"] = "true";
  options["TABLE|it's `odd`|FIELDS"] = "a=x;b=b";
  options["TABLE|it's `odd`|RECORDS"] = "`id` < 10;name LIKE '%\\\\%'";
  options["VIEW|v|VIEW2TABLE"] = "true";
  const std::string path = m_temp.path() + "/profile.dts";
  first.save_profile(path);
  // Written pretty, four spaces a level.
  EXPECT_NE(Glib::file_get_contents(path).find("\n    \"OPTION|SOURCE|DATABASE\" : \"shop\""), std::string::npos);

  TransformAssistant second(TransformMode::Transfer);
  second.get_options()["OPTION|RESULT|LOCK_SOURCE"] = "false";
  int changed = 0;
  // Counts signals, not keys: ten keys are loaded below and the signal must still come once.
  second.signal_changed().connect([&] { ++changed; });
  second.load_profile(path);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(second.get_profile_file(), path);
  auto expected = options;
  // Keys the file does not name stay.
  expected["OPTION|RESULT|LOCK_SOURCE"] = "false";
  EXPECT_EQ(second.get_options(), expected);

  // A file from elsewhere sets only what this wizard knows, and only strings.
  const std::string foreign = m_temp.path() + "/foreign.dts";
  // Of these seven entries two survive. NOPE, SECRET, the OPTION|TABLE key and TABLE|t|SQL are
  // strings under keys the wizard does not know, and BATCH holds a number. That keeps a profile
  // from bringing in settings the wizard would never write itself.
  Glib::file_set_contents(foreign, R"({"OPTION|SOURCE|SCHEMA": "s", "OPTION|RESULT|NOPE": "true",
    "OPTION|TABLE|t": "t:Update:t", "SECRET": "x", "TABLE|t|SQL": "DROP TABLE t", "TABLE|t|BATCH": 5,
    "TABLE|t|NAME": "u"})");
  TransformAssistant third(TransformMode::Transfer);
  third.load_profile(foreign);
  EXPECT_EQ(third.get_options(), (Assistant::Options{{"OPTION|SOURCE|SCHEMA", "s"}, {"TABLE|t|NAME", "u"}}));

  // A file that does not parse, or is missing, is not remembered.
  TransformAssistant fourth(TransformMode::Transfer);
  const std::string broken = m_temp.path() + "/broken.dts";
  Glib::file_set_contents(broken, "{ not json");
  EXPECT_THROW(fourth.load_profile(broken), Glib::Error);
  // Nor one nested deeper than any profile: refused by its name before it is parsed.
  const std::string deep = m_temp.path() + "/deep.dts";
  // The brackets balance, so the text is well-formed JSON and its depth of 100000 is the only
  // ground for refusing it.
  Glib::file_set_contents(deep, "{\"TABLE|t|NAME\": " + std::string(100000, '[') + std::string(100000, ']') + "}");
  try {
    fourth.load_profile(deep);
    ADD_FAILURE() << "a profile nested too deep loaded";
  } catch (const Glib::Error& error) {
    // The message must contain the path, so the user can tell which profile was refused.
    EXPECT_NE(std::string(error.what()).find(deep), std::string::npos) << error.what();
  }
  try {
    fourth.load_profile(m_temp.path() + "/missing.dts");
    ADD_FAILURE() << "a missing file loaded";
  } catch (const Gio::Error& error) {
    EXPECT_EQ(error.code(), Gio::Error::NOT_FOUND);
  }
  // After three failed loads the wizard is as it was made: no file for Save to overwrite and no
  // options half read.
  EXPECT_EQ(fourth.get_profile_file(), "");
  EXPECT_TRUE(fourth.get_options().empty());
  for (auto* dialog : {&first, &second, &third, &fourth}) dialog->destroy();
}

// A data-sync profile saved before the run could go on past a failed table holds options but no
// value for that switch: it keeps stopping at a failed table. A profile with the switch keeps its
// value, and one with no options yet takes the defaults later.
TEST_F(TransformAssistantTest, ADataSyncProfileWithoutTheContinueSwitchStopsAtAFailedTable) {
  struct Case {
    const char* file;
    const char* expected;  // "OPTION|RESULT|CONTINUE" after loading; null: not set
  };
  // The first file has a RESULT option but no switch, so "false" is filled in. The second has the
  // switch and keeps "true". The third names only a source, so the key stays unset and the
  // defaults can still supply it.
  for (const auto& c : {Case{R"({"OPTION|SOURCE|DATABASE": "shop", "OPTION|RESULT|DELETE": "true"})", "false"},
                        Case{R"({"OPTION|RESULT|DELETE": "true", "OPTION|RESULT|CONTINUE": "true"})", "true"},
                        Case{R"({"OPTION|SOURCE|DATABASE": "shop"})", nullptr}}) {
    SCOPED_TRACE(c.file);
    const std::string path = m_temp.path() + "/sync.dts";
    Glib::file_set_contents(path, c.file);
    // This local hides the fixture's pointer of the same name, which stays null, so TearDown has
    // nothing to delete.
    TransformAssistant wizard(TransformMode::SynchronizeData);
    wizard.load_profile(path);
    const auto& options = wizard.get_options();
    // Uses find instead of at, because in the third case the key has to be absent and at would
    // throw.
    const auto found = options.find("OPTION|RESULT|CONTINUE");
    if (c.expected) {
      ASSERT_NE(found, options.end());
      EXPECT_EQ(found->second, c.expected);
    } else {
      EXPECT_EQ(found, options.end());
    }
    wizard.destroy();
  }
}

// Profiles saved when each provider had its own folder are moved to the one Load opens now, once,
// and never over one of the same name saved since.
TEST(TransformProfilesTest, EarlierProfilesMoveOnceToTheFolderLoadOpens) {
  // Works on folders alone, so it needs neither the fixture nor a server.
  tests::TempFolder data("orvandel-data");
  const std::string earlier = data.path() + "/MySQL/Profiles";
  const std::string now = data.path() + "/Profiles";
  ASSERT_EQ(g_mkdir_with_parents(earlier.c_str(), 0700), 0);
  ASSERT_EQ(g_mkdir_with_parents(now.c_str(), 0700), 0);
  Glib::file_set_contents(earlier + "/nightly.dts", "{\"OPTION|SOURCE|DATABASE\": \"shop\"}");
  Glib::file_set_contents(earlier + "/both.dts", "{\"OPTION|SOURCE|DATABASE\": \"old\"}");
  Glib::file_set_contents(earlier + "/notes.txt", "not a profile");
  Glib::file_set_contents(now + "/both.dts", "{\"OPTION|SOURCE|DATABASE\": \"new\"}");

  // The result counts files moved. Only nightly.dts qualifies: both.dts already exists in the new
  // folder and notes.txt lacks the profile suffix.
  EXPECT_EQ(TransformAssistant::adopt_earlier_profiles(data.path()), 1);
  EXPECT_EQ(Glib::file_get_contents(now + "/nightly.dts"), "{\"OPTION|SOURCE|DATABASE\": \"shop\"}");
  EXPECT_FALSE(Glib::file_test(earlier + "/nightly.dts", Glib::FileTest::EXISTS));
  EXPECT_EQ(Glib::file_get_contents(now + "/both.dts"), "{\"OPTION|SOURCE|DATABASE\": \"new\"}");
  EXPECT_EQ(Glib::file_get_contents(earlier + "/both.dts"), "{\"OPTION|SOURCE|DATABASE\": \"old\"}");
  EXPECT_FALSE(Glib::file_test(now + "/notes.txt", Glib::FileTest::EXISTS));
  // both.dts is still in the earlier folder, and a second call must again leave it there and count
  // nothing.
  EXPECT_EQ(TransformAssistant::adopt_earlier_profiles(data.path()), 0);
  // Without the earlier folder nothing is made.
  tests::TempFolder fresh("orvandel-data");
  EXPECT_EQ(TransformAssistant::adopt_earlier_profiles(fresh.path()), 0);
  EXPECT_FALSE(Glib::file_test(fresh.path() + "/Profiles", Glib::FileTest::EXISTS));
}

// Tells a silent save from one that asks by counting the picker's requests. With no profile loaded
// Save asks for a name; after a load it writes straight to that file.
TEST_F(TransformAssistantTest, SaveAsAddsTheSuffixAndSaveUsesTheLoadedProfile) {
  open_wizard(TransformMode::Transfer);
  wizard->get_options()["OPTION|SOURCE|DATABASE"] = "one";
  tests::FilePickerStub picker;
  wizard->save();
  EXPECT_EQ(picker.last().title, "Save database transform profile");
  // The suffix test is case-sensitive: "p.DTS" does not count as ending in ".dts", so the file
  // becomes "p.DTS.dts".
  picker.answer(helpers::FilePicker::Outcome::CHOSEN, m_temp.path() + "/p.DTS");
  EXPECT_TRUE(Glib::file_test(m_temp.path() + "/p.DTS.dts", Glib::FileTest::EXISTS));
  // Save as remembers nothing: Save asks again.
  wizard->save();
  EXPECT_EQ(picker.requests().size(), 2u);
  picker.answer(helpers::FilePicker::Outcome::DISMISSED, "");
  wizard->load();
  EXPECT_EQ(picker.last().title, "Open database transform profile");
  picker.answer(helpers::FilePicker::Outcome::CHOSEN, m_temp.path() + "/p.DTS.dts");
  EXPECT_EQ(wizard->get_profile_file(), m_temp.path() + "/p.DTS.dts");
  wizard->get_options()["OPTION|SOURCE|DATABASE"] = "two";
  wizard->save();
  // Two saves and one load have asked so far. The count staying at 3 shows this last Save opened
  // no picker, and the file's new content shows that it did write.
  EXPECT_EQ(picker.requests().size(), 3u);
  EXPECT_NE(Glib::file_get_contents(m_temp.path() + "/p.DTS.dts").find("\"two\""), std::string::npos);
}

TEST_F(TransformAssistantTest, ALoadedProfileRestoresBothSidesFromTheFolderSaveWroteIt) {
  open_wizard(TransformMode::Transfer);
  tests::FilePickerStub picker;
  // Load is offered before any source is chosen; it looks where Save, after one, writes.
  ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(wizard->source_page->button_load.gobj())));
  const std::string load_folder = picker.last().folder;
  picker.answer(helpers::FilePicker::Outcome::DISMISSED, "");
  choose(*wizard->source_page, m_db.database());
  next(1);
  choose(*wizard->target_page, m_target);
  next(2);
  wizard->save();
  EXPECT_EQ(picker.last().folder, load_folder);
  const std::string path = m_temp.path() + "/both.dts";
  picker.answer(helpers::FilePicker::Outcome::CHOSEN, path);
  ASSERT_TRUE(Glib::file_test(path, Glib::FileTest::EXISTS));
  // The first wizard must be gone before open_wizard replaces the pointer. The second then starts
  // with nothing chosen, so what it shows can come only from the file.
  delete wizard;
  wizard = nullptr;

  open_wizard(TransformMode::Transfer);
  ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(wizard->source_page->button_load.gobj())));
  picker.answer(helpers::FilePicker::Outcome::CHOSEN, path);
  auto& source = *wizard->source_page;
  auto& target = *wizard->target_page;
  // Both sides reconnect and list their databases on their own after the load, so the wait asks
  // for the restored names as well as for idle pages.
  ASSERT_TRUE(tests::iterate_until([&] {
    return !source.get_busy() && !target.get_busy() && source.get_database() == m_db.database() &&
           target.get_database() == m_target;
  })) << "source: "
      << source.get_database() << ", target: " << target.get_database();
  ASSERT_TRUE(target.selected_server());
  EXPECT_EQ(target.selected_server()->get_uuid(), m_server->get_uuid());
  EXPECT_EQ(wizard->get_server_target(), wizard->get_server_source());
  // No server or database is picked by hand here; the restored choices alone have to make both
  // pages complete.
  next(1);
  next(2);
  EXPECT_EQ(wizard->get_options().at("OPTION|TARGET|DATABASE"), m_target);
}

TEST_F(TransformAssistantTest, DefaultsWaitForBothSidesAndTheDialogWritesWhatItShows) {
  TransformAssistant dialog(TransformMode::Transfer);
  // Only the source: no row is supported yet, so only the groups get their defaults.
  dialog.set_server_source(m_connection);
  OptionsDialog::make_options_as_default(dialog);
  // The whole map is compared, so a row's default stored too early would show up as an extra key.
  EXPECT_EQ(dialog.get_options(),
            (Assistant::Options{
                {"OPTION|RESULT|TABLE", "true"}, {"OPTION|RESULT|RECORD", "true"}, {"OPTION|RESULT|OTHERS", "false"}}));
  // The dialog opened now shows the rows unset, while the groups show what is stored.
  dialog.set_server_target(m_connection);
  {
    OptionsDialog options(dialog);
    // 21 rows and the two groups with a switch of their own.
    EXPECT_EQ(options.get_switches().size(), 23u);
    // Cancel must write nothing, even though the dialog has just shown 23 switches; the map still
    // has its three keys afterwards.
    options.button_cancel_clicked_handler();
  }
  EXPECT_EQ(dialog.get_options().size(), 3u);
  // Once both sides are there, every key gets its default and the stored ones stay.
  dialog.get_options()["OPTION|RESULT|OTHERS"] = "true";
  OptionsDialog::make_options_as_default(dialog);
  // 24 keys are the 21 rows plus the three groups. The dialog shows one switch fewer, as only two
  // of the groups have one.
  EXPECT_EQ(dialog.get_options().size(), 24u);
  EXPECT_EQ(dialog.get_options().at("OPTION|RESULT|OTHERS"), "true");
  EXPECT_EQ(dialog.get_options().at("OPTION|RESULT|DROP_OBJECT"), "true");
  EXPECT_EQ(dialog.get_options().at("OPTION|RESULT|CONTINUE"), "false");
  {
    OptionsDialog options(dialog);
    options.present();
    ASSERT_TRUE(tests::iterate_until([&] { return options.get_mapped(); }));
    save_png(options, "storages_transform_options");
    // One switch is only read and one is turned off. After Save, INDEX must be "false", AUTOINC
    // must keep its "true", and no key may be added.
    for (auto* item : options.get_switches())
      if (item->get_name() == "CONTINUE") EXPECT_FALSE(item->get_active());
      else if (item->get_name() == "INDEX") item->set_active(false);
    options.button_save_clicked_handler();
  }
  EXPECT_EQ(dialog.get_options().at("OPTION|RESULT|INDEX"), "false");
  EXPECT_EQ(dialog.get_options().at("OPTION|RESULT|AUTOINC"), "true");
  EXPECT_EQ(dialog.get_options().size(), 24u);

  // With both sides from the start, every key gets its default.
  TransformAssistant fresh(TransformMode::SynchronizeData);
  fresh.set_server_source(m_connection);
  fresh.set_server_target(m_connection);
  OptionsDialog::make_options_as_default(fresh);
  // Data synchronization has its own seven keys, and here CONTINUE defaults to "true", while it is
  // "false" for a transfer. A loaded sync profile that lacks the switch therefore needs an
  // explicit "false", or this default would change how it runs.
  EXPECT_EQ(fresh.get_options(), (Assistant::Options{{"OPTION|RESULT|RECORD", "false"},
                                                     {"OPTION|RESULT|DELETE", "true"},
                                                     {"OPTION|RESULT|INSERT", "true"},
                                                     {"OPTION|RESULT|UPDATE", "true"},
                                                     {"OPTION|RESULT|OTHERS", "false"},
                                                     {"OPTION|RESULT|CONTINUE", "true"},
                                                     {"OPTION|RESULT|DISABLE_TRIGGERS", "false"}}));
  dialog.destroy();
  fresh.destroy();
}

TEST_F(TransformAssistantTest, OneSharedServerOnBothSidesAndAWorkspaceKeepsItAfterTheWizard) {
  client("CREATE TABLE t (id INT PRIMARY KEY, a VARCHAR(10)); INSERT INTO t VALUES (1, 'one')");
  auto& manager = ConnectionManager::get_singleton();
  // A workspace open on the same server.
  auto workspace = manager.open(m_server, false);
  ASSERT_TRUE(workspace);

  open_wizard(TransformMode::Transfer);
  EXPECT_EQ(wizard->source_page->get_busy(), false);
  // Nothing is picked at first, so Next refuses.
  next(0);
  EXPECT_EQ(wizard->get_last_refusal(), "Complete “Connections source” first.");
  choose(*wizard->source_page, m_db.database());
  save_png(*wizard, "storages_transform_source");
  // Compares the connection objects themselves: the wizard must reuse the one the workspace
  // opened, not open a second to the same server.
  EXPECT_EQ(wizard->get_server_source(), workspace);
  next(1);
  EXPECT_EQ(wizard->get_options().at("OPTION|SOURCE|CHANNEL"), m_server->get_title());
  EXPECT_EQ(wizard->get_options().at("OPTION|SOURCE|PROVIDER"), "MySQL");
  auto& target = *wizard->target_page;
  // A server alone does not complete the target page; its database does.
  target.select_server(index_of_server(target));
  ASSERT_TRUE(tests::iterate_until([&] { return !target.get_busy() && target.databases->get_n_items() > 0; }));
  EXPECT_FALSE(target.get_is_completed());
  EXPECT_TRUE(target.button_customize.get_sensitive());
  choose(target, m_target);
  EXPECT_TRUE(target.get_is_completed());
  save_png(*wizard, "storages_transform_target");
  EXPECT_EQ(wizard->get_server_target(), wizard->get_server_source());
  next(2);
  // Both sides chosen: every switch has its value without the options dialog.
  EXPECT_EQ(wizard->get_options().at("OPTION|RESULT|DROP_OBJECT"), "true");
  EXPECT_EQ(wizard->get_options().at("OPTION|RESULT|LOCK_SOURCE"), "false");
  EXPECT_EQ(wizard->get_options().at("OPTION|TARGET|DATABASE"), m_target);
  // One hold for the workspace and one for each side of the wizard, although all three are the
  // same connection.
  EXPECT_EQ(manager.holders(m_server->get_uuid()), 3);

  // Closed: the wizard's holds go back, the connection stays open for the workspace.
  delete wizard;
  wizard = nullptr;
  EXPECT_TRUE(tests::iterate_until([&] { return manager.holders(m_server->get_uuid()) == 1; }))
      << manager.holders(m_server->get_uuid());
  EXPECT_EQ(workspace->get_status(), vossa::contracts::database::DBStatus::Opened);
  // The table name is qualified with its database, so the query does not depend on which database
  // the shared connection has current.
  EXPECT_EQ(workspace->execute_as_model("SELECT a FROM `" + m_db.database() + "`.t")->get_n_rows(), 1u);
  manager.release(workspace);
}

TEST_F(TransformAssistantTest, TransfersTwoTablesWithAFieldMappingAndARowFilterIntoAnotherDatabase) {
  // seq_1_to_20 is a table of MariaDB's Sequence engine that yields the numbers 1 to 20 without
  // being created. The doubled apostrophe puts a real one into each value of a, so the copy must
  // quote its text correctly.
  client(
      "CREATE TABLE t1 (id INT PRIMARY KEY, a VARCHAR(20), b INT);"
      "INSERT INTO t1 SELECT seq, CONCAT('it''s ', seq), seq * 2 FROM seq_1_to_20;"
      "CREATE TABLE t2 (id INT PRIMARY KEY, c VARCHAR(5)); INSERT INTO t2 SELECT seq, 'c' FROM seq_1_to_5;"
      "CREATE TABLE t3 (id INT PRIMARY KEY)");
  to_objects_page();
  auto& page = *wizard->objects_page;
  // Only the source database is offered: the engine reads no other.
  EXPECT_EQ(page.get_tree()->get_n_items(), 1u);
  // Nothing is ticked yet, so Next has to stay on the objects page.
  next(2);
  page.find_row(m_db.database())->set_expanded(true);
  ASSERT_TRUE(tests::iterate_until([&] { return page.find_row("Tables") != nullptr; }));
  page.find_row("Tables")->set_expanded(true);
  ASSERT_TRUE(page.find_row("t1") && page.find_row("t2"));
  page.list_item_toggled_handler(page.find_row("t1"), true);
  page.list_item_toggled_handler(page.find_row("t2"), true);
  // Ticked and unticked again, t3 must leave no MODE key behind. A missing key means not chosen,
  // "false" means an automatic transfer and "true" one with its own settings.
  page.list_item_toggled_handler(page.find_row("t3"), true);
  page.list_item_toggled_handler(page.find_row("t3"), false);
  auto& options = wizard->get_options();
  EXPECT_EQ(options.count("TABLE|t3|MODE"), 0u);
  EXPECT_EQ(options.at("TABLE|t2|MODE"), "false");
  // What the engine needs to find them: their schema and database.
  EXPECT_EQ(options.at("SCHEMA|" + m_db.database() + "|MODE"), "false");
  EXPECT_EQ(options.at("DATABASE|" + m_db.database() + "|MODE"), "false");

  page.select_row(page.find_row("t1"));
  EXPECT_TRUE(gtk_widget_get_sensitive(GTK_WIDGET(page.combo_row_mode)));
  adw_combo_row_set_selected(page.combo_row_mode, 1);
  EXPECT_EQ(options.at("TABLE|t1|MODE"), "true");
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(page.group_table)));
  ASSERT_TRUE(tests::iterate_until([&] { return !page.get_loading(); }));
  // Before any edit each source field maps to a target field of the same name, written as
  // source=target and joined by semicolons.
  EXPECT_EQ(page.view_fields.save(), "id=id;a=a;b=b");
  adw_expander_row_set_enable_expansion(page.expander_fields, true);
  EXPECT_EQ(options.at("TABLE|t1|FIELDS"), "id=id;a=a;b=b");
  // The user renames a to x and leaves id and b out.
  auto mapping = page.view_fields.get_model();
  page.view_fields.target_field_changed_handler(mapping->get_object(1)->gobj(), "x");
  // The second argument says whether to drop the earlier selection: true selects only row 0, false
  // adds row 2. Deleting both removes id and b and leaves a=x.
  mapping->select_item(0, true);
  mapping->select_item(2, false);
  page.view_fields.list_delete_clicked_handler();
  EXPECT_EQ(options.at("TABLE|t1|FIELDS"), "a=x");
  adw_expander_row_set_enable_expansion(page.expander_recordsets, true);
  page.view_recordsets.list_append_clicked_handler();
  page.view_recordsets.expression_entry_changed_handler(page.view_recordsets.get_model()->get_object(0)->gobj(),
                                                        "id<10");
  EXPECT_EQ(options.at("TABLE|t1|RECORDS"), "id<10");
  save_png(*wizard, "storages_transform_objects");

  // Another object shown and this one again: its settings come back from the map.
  page.select_row(page.find_row("t2"));
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(page.group_table)));
  EXPECT_EQ(options.at("TABLE|t1|FIELDS"), "a=x");
  page.select_row(page.find_row("t1"));
  ASSERT_TRUE(tests::iterate_until([&] { return !page.get_loading(); }));
  EXPECT_EQ(page.view_fields.save(), "a=x");
  EXPECT_EQ(page.view_recordsets.save(), "id<10");
  EXPECT_TRUE(adw_expander_row_get_enable_expansion(page.expander_recordsets));

  // Has to be set before the output page is reached, since the run starts by itself there.
  wizard->output_page->set_start_delay(10);
  next(3);
  auto listing = wizard->summary_page->get_listing();
  ASSERT_EQ(listing->get_n_rows(), 2u);
  using widgets::TableRows;
  // The summary puts field mapping and row filter in one cell, so the user sees both before the
  // run starts.
  EXPECT_EQ(TableRows::text(*listing->get_rows()[0], 3), "Advanced(a=x, id<10)");
  EXPECT_EQ(TableRows::text(*listing->get_rows()[1], 1), "t2");
  EXPECT_EQ(TableRows::text(*listing->get_rows()[1], 3), "Automatic");
  // Rows listed before any run are plain rows: none is tinted as a pending or failed one.
  std::vector<datagrid::GridCell*> cells;
  ASSERT_TRUE(tests::iterate_until([&] {
    // Each pass starts from an empty list, because widgets may be replaced while the view lays
    // itself out. Eight mapped cells are two rows of four columns.
    cells.clear();
    std::function<void(Gtk::Widget&)> collect = [&](Gtk::Widget& widget) {
      if (auto* cell = dynamic_cast<datagrid::GridCell*>(&widget); cell && cell->get_mapped()) cells.push_back(cell);
      for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) collect(*child);
    };
    collect(wizard->summary_page->view_summary);
    return cells.size() == 8u;
  })) << cells.size()
      << " cells shown";
  for (auto* cell : cells) EXPECT_FALSE(cell->has_css_class("datagrid-dirty")) << cell->get_text();
  save_png(*wizard, "storages_transform_summary");
  next(4);
  auto& output = *wizard->output_page;
  ASSERT_TRUE(tests::iterate_until([&] { return output.get_finished(); }, std::chrono::seconds(60)));
  save_png(*wizard, "storages_transform_output");
  EXPECT_NE(output.get_messages().find("Handle finished."), std::string::npos) << output.get_messages();
  EXPECT_NE(output.get_messages().find("Finished: "), std::string::npos);
  // The filter id < 10 keeps nine rows, and both queries sort them because SQL promises no order
  // otherwise. The filter uses id although that field is not copied.
  EXPECT_EQ(client("SELECT x FROM t1 ORDER BY x", m_target), client("SELECT a FROM t1 WHERE id < 10 ORDER BY a"));
  // Only x may exist in the target: the fields left out of the mapping must not be created there
  // either.
  EXPECT_EQ(client("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                   "AND TABLE_NAME = 't1'",
                   m_target),
            "x\n");
  EXPECT_EQ(client("SELECT COUNT(*) FROM t2", m_target), "5\n");
  EXPECT_EQ(client("SHOW TABLES LIKE 't3'", m_target), "");
  // The source is as it was.
  EXPECT_EQ(client("SELECT COUNT(*), SUM(b) FROM t1"), "20\t420\n");
}

TEST_F(TransformAssistantTest, StopLeavesAListOfWhatEachTargetTableHolds) {
  // The names sort in the order the run is expected to take, giving one table finished, one
  // interrupted and one not reached. 20000 padded rows make the middle one long enough to be
  // stopped partway.
  client(
      "CREATE TABLE a_first (id INT PRIMARY KEY); INSERT INTO a_first VALUES (1), (2);"
      "CREATE TABLE b_big (id INT PRIMARY KEY, pad VARCHAR(300));"
      "INSERT INTO b_big SELECT seq, REPEAT('x', 250) FROM seq_1_to_20000;"
      "CREATE TABLE c_after (id INT PRIMARY KEY); INSERT INTO c_after VALUES (1)");
  to_objects_page();
  auto& page = *wizard->objects_page;
  page.find_row(m_db.database())->set_expanded(true);
  ASSERT_TRUE(tests::iterate_until([&] { return page.find_row("Tables") != nullptr; }));
  page.find_row("Tables")->set_expanded(true);
  for (const char* table : {"a_first", "b_big", "c_after"}) page.list_item_toggled_handler(page.find_row(table), true);
  // Another session holds the big table, so that the run is surely inside it when Stop comes.
  auto holder = vossa::supports::database::mysql::MySQLConnection::create();
  holder->open(tests::test_profile(m_db.account(), m_db.database(), "transfer-hold"), nullptr);
  // A WRITE lock keeps other sessions from even reading the table, so the transfer waits at b_big
  // until the lock is released.
  holder->execute_no_query("LOCK TABLES b_big WRITE");
  wizard->output_page->set_start_delay(10);
  next(3);
  next(4);
  auto& output = *wizard->output_page;
  // This message shows the run has finished a_first and reached b_big, the point at which Stop has
  // to come.
  ASSERT_TRUE(tests::iterate_until(
      [&] { return output.get_messages().find("truncate table: " + m_target + ".b_big") != std::string::npos; },
      std::chrono::seconds(30)))
      << output.get_messages();
  // The lines just shown move what is below them: the press goes where the button is drawn now, and
  // the run goes on only once the press has reached it.
  ASSERT_TRUE(tests::frame_painted(GTK_WIDGET(wizard->gobj())));
  ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(output.button_stop.gobj())));
  // The button turns insensitive once the press has been handled. Unlocking before that would let
  // the copy run on, perhaps to its end.
  ASSERT_TRUE(tests::iterate_until([&] { return !output.button_stop.get_sensitive(); }));
  holder->execute_no_query("UNLOCK TABLES");
  holder->close();
  ASSERT_TRUE(tests::iterate_until([&] { return output.get_finished(); }, std::chrono::seconds(60)));
  save_png(*wizard, "storages_transform_stopped");
  const std::string messages = output.get_messages();
  const std::string written = client("SELECT COUNT(*) FROM b_big", m_target);
  // With all rows copied there would be no partial table to report, so the test ends here instead
  // of checking messages that cannot match.
  ASSERT_NE(written, "20000\n") << messages;
  EXPECT_NE(messages.find("Target tables:"), std::string::npos) << messages;
  EXPECT_NE(messages.find(m_target + ".a_first: complete, 2 rows"), std::string::npos) << messages;
  // The count comes from the target table itself, so the report is held against what was really
  // written. The client's output ends in a newline, which substr cuts off: "1500\n" becomes
  // "1500".
  EXPECT_NE(messages.find(m_target + ".b_big: partial, " + written.substr(0, written.size() - 1) + " rows written"),
            std::string::npos)
      << messages;
  EXPECT_NE(messages.find(m_target + ".c_after: not started"), std::string::npos) << messages;
}

}  // namespace
}  // namespace orvandel::interface::storages::transform::transform_assistant_focus_gui_test
