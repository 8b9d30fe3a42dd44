#include "interface/objects/editors/standard_view.hpp"

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/textview.h>

#include "interface/actions/explorer_actions.hpp"
#include "interface/builder/builder_view.hpp"
#include "interface/builder/sql_builder_dialog.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/objects/editors/routine_view.hpp"
#include "interface/objects/mysql/form_rows.hpp"
#include "interface/objects/tools/explorer_view.hpp"
#include "interface/setting/assistant_setting.hpp"
#include "interface/setting/language_model.hpp"
#include "interface/setting/language_provider.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/widgets/color_text_view.hpp"
#include "interface/workspace/page_registry.hpp"
#include "tests/interface/objects/editors/more_editors_fixture.hpp"
#include "tests/support/fake_ai_server.hpp"

namespace orvandel::interface::objects::view_editor_gui_test {
namespace {

using ViewEditorTest = tests::MoreEditorsTest;

// The action of the item labelled `label` in the submenu labelled `submenu` of `menu`, or "".
std::string menu_action(GMenuModel* menu, const std::string& submenu, const std::string& label, bool inside = false) {
  for (int i = 0; menu && i < g_menu_model_get_n_items(menu); ++i) {
    gchar* text = nullptr;
    g_menu_model_get_item_attribute(menu, i, G_MENU_ATTRIBUTE_LABEL, "s", &text);
    const std::string item = text ? text : "";
    g_free(text);
    if (inside && item == label) {
      gchar* action = nullptr;
      g_menu_model_get_item_attribute(menu, i, G_MENU_ATTRIBUTE_ACTION, "s", &action);
      std::string found = action ? action : "";
      g_free(action);
      return found;
    }
    for (const char* link : {G_MENU_LINK_SECTION, G_MENU_LINK_SUBMENU}) {
      GMenuModel* below = g_menu_model_get_item_link(menu, i, link);
      if (!below) continue;
      const std::string found =
          menu_action(below, submenu, label, inside || (g_str_equal(link, G_MENU_LINK_SUBMENU) && item == submenu));
      g_object_unref(below);
      if (!found.empty()) return found;
    }
  }
  return "";
}

// The definition editor's "AI actions" ask the AI service about the selection: the answer's SQL
// replaces it, its text goes to the definition page's messages. The routine editors' body editor
// offers the same menu.
TEST_F(ViewEditorTest, TheAiActionsOfTheDefinitionAnswerInThePage) {
  tests::FakeAiServer ai(tests::FakeAiServer::Flavour::OLLAMA);
  tests::FakeAiServer::Script script;
  script.deltas = {"Tidier:\n```sql\nSELECT id, name\nFROM region\n```"};
  ai.set_script(script);
  auto provider = setting::LanguageProvider::create();
  provider->set_name("ollama");
  provider->set_api_url(ai.base_url());
  auto model = setting::LanguageModel::create();
  model->set_name("fake-model-1");
  provider->get_models().push_back(model);
  auto assistant = setting::AssistantSetting::create();
  assistant->get_providers().push_back(provider);
  assistant->set_default_provider("ollama");
  assistant->set_default_model("fake-model-1");
  helpers::ServiceHelper::setting()->set_assistant(assistant);
  // The editor's page carries the worksheet's "query" group, whose in-place AI commands answer here.
  auto& editor = open<StandardView>("StandardView", "v_region", "v_region");
  auto& code = editor.get_definition().get_editor();
  const std::string action =
      menu_action(gtk_text_view_get_extra_menu(GTK_TEXT_VIEW(code.editor)), "AI actions", "Beautify");
  ASSERT_EQ(action, "query.format");
  // Other tests on the display take the primary selection, which would drop this one.
  gtk_text_buffer_remove_selection_clipboard(GTK_TEXT_BUFFER(code.buffer),
                                             gdk_display_get_primary_clipboard(gdk_display_get_default()));
  code.set_text("select id,name from region");
  code.select_all();
  gtk_widget_activate_action(GTK_WIDGET(code.editor), action.c_str(), nullptr);
  ASSERT_TRUE(tests::iterate_until([&] { return code.get_text() == "SELECT id, name\nFROM region"; }));
  auto& messages = editor.get_definition().get_message();
  ASSERT_TRUE(tests::iterate_until(
      [&] { return messages.editor.get_buffer()->get_text().find("Tidier:") != Glib::ustring::npos; }));
  EXPECT_EQ(&editor.get_host_message(), &messages);
  EXPECT_NE(ai.requests().back().body.find("select id,name from region"), std::string::npos);
  EXPECT_TRUE(editor.get_dirty());
  shoot("view_editor_ai_answer");

  // The cursor's place and the results page in front.
  editor.set_position(7);
  EXPECT_EQ(editor.get_position(), 7);
  auto& book = editor.get_book_results();
  EXPECT_EQ(editor.get_active(), book.get_nth_page(book.get_current_page()));

  auto& function = open<FunctionView>("FunctionView", "f_add", "f_add");
  show_pages(function);
  EXPECT_EQ(menu_action(gtk_text_view_get_extra_menu(GTK_TEXT_VIEW(function.get_view_editor().editor)), "AI actions",
                        "Text to SQL"),
            "query.text2sql");
  EXPECT_EQ(&function.get_host_editor(), &function.get_view_editor());
  helpers::ServiceHelper::setting()->set_assistant(setting::AssistantSetting::create());
}

// Opening a view and saving it unchanged sends nothing; a new definition is saved and the old one
// replaced; "Data preview" runs the definition on the worker and shows its rows.
TEST_F(ViewEditorTest, EditsPreviewsAndSavesAView) {
  auto& editor = open<StandardView>("StandardView", "v_region", "v_region");
  EXPECT_TRUE(message_headings().empty());
  show_pages(editor);
  const std::string before = show_create("VIEW", "v_region");
  std::size_t mark = log_size();
  EXPECT_EQ(save(editor), "");
  EXPECT_TRUE(ddl_since(mark).empty()) << ddl_since(mark).front();
  EXPECT_EQ(show_create("VIEW", "v_region"), before);

  auto& definition = editor.get_definition();
  EXPECT_NE(definition.get_editor().get_text().find("`region`"), std::string::npos);
  definition.get_editor().set_text("SELECT id, name, price FROM region WHERE name <> 'a;b'");
  EXPECT_TRUE(editor.get_dirty());
  activate("sqlview.execute");
  ASSERT_TRUE(tests::iterate_until([&] { return editor.get_book_results().get_n_pages() > 1; }));
  EXPECT_TRUE(editor.get_book_results().get_visible());
  shoot("view_editor_preview");

  mark = log_size();
  EXPECT_EQ(save(editor), "");
  EXPECT_TRUE(message_headings().empty()) << message_headings().front();
  EXPECT_EQ(ddl_since(mark).size(), 1u);
  const std::string created = show_create("VIEW", "v_region");
  EXPECT_NE(created.find("`price`"), std::string::npos);
  EXPECT_NE(created.find("'a;b'"), std::string::npos);
  EXPECT_FALSE(editor.get_dirty());

  activate("sqlview.output");
  EXPECT_FALSE(editor.get_book_results().get_visible());
  activate("sqlview.output");
  EXPECT_TRUE(editor.get_book_results().get_visible());
}

// A new view's data preview reads the names of its definition in the view's database, whichever
// database the shared session is in, none included.
TEST_F(ViewEditorTest, ANewViewPreviewsInItsOwnDatabase) {
  // The session is left in no database: the one it was in is gone.
  const std::string gone = database() + "_gone";
  sql("CREATE DATABASE `" + gone + "`");
  m_connection->execute_no_query("USE `" + gone + "`");
  sql("DROP DATABASE `" + gone + "`");
  auto& editor = open<StandardView>("StandardView", "New view", "");
  editor.get_definition().get_editor().set_text("SELECT name FROM region ORDER BY id");
  activate("sqlview.execute");
  ASSERT_TRUE(tests::iterate_until([&] { return !editor.is_running() && editor.get_book_results().get_visible(); }));
  const std::string messages = editor.get_view_message().editor.get_buffer()->get_text().raw();
  EXPECT_EQ(messages.find("Failed"), std::string::npos) << messages;
  EXPECT_GT(editor.get_book_results().get_n_pages(), 1);
}

// The workspace's object list shows the profile's database with no schema; a view made from its
// "New" command is created there and read back without an error.
TEST_F(ViewEditorTest, ANewViewFromTheObjectListIsSavedAndReadBack) {
  using contracts::ide::PageType;
  workspace::PageRegistry::get_default().add(PageType::of<StandardView>("StandardView"));
  actions::ExplorerActions explorer;
  explorer.set_workspace_source([this] { return m_workspace.get(); });
  m_workspace->window().insert_action_group("explorer", explorer.get_group());
  auto* list = dynamic_cast<ExplorerView*>(m_workspace->build_page(PageType::of<ExplorerView>("ExplorerView"), "Tables",
                                                                   "orvandel-object-table", database(), "", "", "",
                                                                   false, false));
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(tests::iterate_until([&] { return !list->get_loading(); }));
  activate("explorer.view");
  ASSERT_TRUE(tests::iterate_until([&] { return !list->get_loading(); }));
  activate("explorer.append");
  auto* editor = dynamic_cast<StandardView*>(m_workspace->get_worksheet());
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(tests::iterate_until([&] { return editor->get_ready(); }));
  editor->get_definition().get_editor().set_text("SELECT id FROM region");
  EXPECT_EQ(save_as(*editor, "v_listed"), "");
  // Read back: the server's text of the view, its names quoted.
  EXPECT_TRUE(tests::iterate_until(
      [&] { return editor->get_definition().get_editor().get_text().find("`region`") != std::string::npos; }));
  tests::settle();
  EXPECT_TRUE(message_headings().empty()) << message_headings().front();
  EXPECT_EQ(editor->get_object(), "v_listed");
  EXPECT_FALSE(editor->get_dirty());
  EXPECT_NE(show_create("VIEW", "v_listed").find("`region`"), std::string::npos);
}

// A new view asks for its name; its options come from the "Advanced" page.
TEST_F(ViewEditorTest, CreatesAViewWithItsOptions) {
  auto& editor = open<StandardView>("StandardView", "New view", "");
  editor.get_definition().get_editor().set_text("SELECT id FROM region");
  editor.get_book().set_current_page(1);
  ASSERT_TRUE(tests::iterate_until([&] { return editor.get_page_ready(1); }));
  auto* advanced = editor.get_page(1);
  ASSERT_NE(advanced, nullptr);
  auto rows = widgets_of(GTK_WIDGET(advanced->gobj()), ADW_TYPE_COMBO_ROW);
  ASSERT_EQ(rows.size(), 4u);
  ASSERT_TRUE(mysql::FormRows::select(ADW_COMBO_ROW(rows[1]), "MERGE"));
  ASSERT_TRUE(mysql::FormRows::select(ADW_COMBO_ROW(rows[3]), "LOCAL"));
  shoot("view_editor_advanced");
  EXPECT_EQ(save_as(editor, "v_new"), "");
  EXPECT_TRUE(message_headings().empty()) << message_headings().front();
  EXPECT_EQ(editor.get_object(), "v_new");
  const std::string created = show_create("VIEW", "v_new");
  EXPECT_NE(created.find("ALGORITHM=MERGE"), std::string::npos) << created;
  EXPECT_NE(created.find("WITH LOCAL CHECK OPTION"), std::string::npos) << created;
}

// "SQL builder" opens the query builder over the view, whose statement goes into the definition.
TEST_F(ViewEditorTest, TheQueryBuilderWritesTheDefinition) {
  auto& editor = open<StandardView>("StandardView", "New view", "");
  activate("sqlview.builder");
  ASSERT_TRUE(tests::iterate_until([] { return find_window("OrvandelSqlBuilderDialog") != nullptr; }));
  auto* dialog =
      dynamic_cast<builder::SqlBuilderDialog*>(Glib::wrap(GTK_WIDGET(find_window("OrvandelSqlBuilderDialog"))));
  ASSERT_NE(dialog, nullptr);
  const std::string statement = dialog->get_builder().build_statements();
  EXPECT_FALSE(statement.empty());
  dialog->close_and_save_sql();
  EXPECT_TRUE(tests::iterate_until([] { return find_window("OrvandelSqlBuilderDialog") == nullptr; }));
  EXPECT_EQ(editor.get_definition().get_editor().get_text(), statement);
  EXPECT_TRUE(editor.get_dirty());
}

// Backups of one editor never share a file, and a backup restores exactly, also over what the
// editor read from the server meanwhile.
TEST_F(ViewEditorTest, BackupsRestoreExactly) {
  const std::string folder = Glib::build_filename(g_get_tmp_dir(), "ot_view_backup_" + database());
  auto& editor = open<StandardView>("StandardView", "v_region", "v_region");
  const std::string text = "SELECT 'é; \\' x' AS a\r\n  -- tail  ";
  editor.get_definition().get_editor().set_text(text);
  std::vector<std::string> paths;
  for (int i = 0; i < 2; ++i) {
    bool done = false;
    editor.backup_async(folder, [&](const auto& result) {
      paths.push_back(editor.backup_finish(result));
      done = true;
    });
    ASSERT_TRUE(tests::iterate_until([&] { return done; }));
  }
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_NE(paths[0], paths[1]);
  EXPECT_NE(paths[0].find("orvandel-view-"), std::string::npos);

  m_workspace->close_worksheet("v_region");
  auto* reopened = dynamic_cast<StandardView*>(
      m_workspace->build_page(contracts::ide::PageType::of<StandardView>("StandardView"), "v_region",
                              "orvandel-object-view", database(), database(), "v_region", "", false, false));
  ASSERT_NE(reopened, nullptr);
  bool restored = false;
  reopened->restore_async(paths[1], true, [&](const auto&) { restored = true; });
  ASSERT_TRUE(tests::iterate_until([&] { return restored && reopened->get_ready(); }));
  EXPECT_EQ(reopened->get_definition().get_editor().get_text(), text);
  EXPECT_TRUE(reopened->get_dirty());
  for (const auto& path : paths) g_remove(path.c_str());
  g_rmdir(folder.c_str());
}

}  // namespace
}  // namespace orvandel::interface::objects::view_editor_gui_test
