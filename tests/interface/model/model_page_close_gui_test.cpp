// Model pages in the application's workspace. Closed through the tab, the working folder goes with
// the page, and "Save" in the closing question closes the tab only once the model file is written;
// the models pane lists the folder the models are saved in.
#include <optional>

#include <adwaita.h>
#include <glib/gstdio.h>
#include <libpanel.h>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/window.h>

#include "interface/helpers/user_folders.hpp"
#include "interface/helpers/weak_object.hpp"
#include "interface/panes/file_pane.hpp"
#include "interface/workspace/workspace.hpp"
#include "marnel/setting/server.hpp"
#include "tests/interface/contracts/contracts_test_support.hpp"
#include "tests/support/gui/file_picker_stub.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/temp_folder.hpp"

// Last: these declare orvandel::interface::model.
#include "interface/archives/model_archive.hpp"
#include "interface/model/diagram.hpp"
#include "interface/model/imodel_file.hpp"
#include "interface/model/model_helper.hpp"
#include "interface/model/model_view.hpp"

namespace orvandel::interface::model::model_page_close_gui_test {
namespace {

using helpers::FilePicker;

class ModelPagesInWorkspace : public tests::ServerGuiTest {
protected:
  void SetUp() override {
    tests::ServerGuiTest::SetUp();
    if (HasFatalFailure()) return;
    // A desktop with a Documents folder of its own, unless the test says otherwise.
    const char* config = g_getenv("XDG_CONFIG_HOME");
    m_config = config ? std::optional<std::string>(config) : std::nullopt;
    g_mkdir_with_parents(m_folder.file("config").c_str(), 0700);
    Glib::file_set_contents(m_folder.file("config/user-dirs.dirs"), user_dirs());
    g_setenv("XDG_CONFIG_HOME", m_folder.file("config").c_str(), TRUE);
    g_reload_user_special_dirs_cache();
    IModelFile::set_opener([](const std::string& path) -> std::shared_ptr<IModelFile> {
      return archives::ModelArchive::create(Gio::File::create_for_path(path));
    });
    m_window = std::make_unique<Gtk::Window>();
    m_window->set_default_size(1000, 700);
    m_workspace = Gtk::make_managed<workspace::Workspace>();
    m_workspace->set_folder(m_folder.file("connection"));
    m_window->set_child(*m_workspace);
    m_window->present();
    bool bound = false;
    m_workspace->build_repository_async(m_connection, [&](const auto&) { bound = true; });
    ASSERT_TRUE(tests::iterate_until([&] { return bound; }));
  }
  void TearDown() override {
    close_message_boxes();
    if (m_window) m_window->destroy();
    m_window.reset();
    tests::settle();
    IModelFile::set_opener(nullptr);
    if (m_config) g_setenv("XDG_CONFIG_HOME", m_config->c_str(), TRUE);
    else g_unsetenv("XDG_CONFIG_HOME");
    g_reload_user_special_dirs_cache();
    tests::ServerGuiTest::TearDown();
  }

  virtual std::string user_dirs() { return "XDG_DOCUMENTS_DIR=\"" + m_folder.file("Documents") + "\"\n"; }

  ModelView& open(const std::string& file = {}) {
    auto* page = dynamic_cast<ModelView*>(m_workspace->build_page(contracts::ide::PageType::of<ModelView>("ModelView"),
                                                                  "Model", "orvandel-file-model", database(),
                                                                  database(), "", file, false, false));
    EXPECT_NE(page, nullptr);
    return *page;
  }
  static helpers::WeakObject<Gtk::Widget> watch(ModelView& page) {
    return helpers::WeakObject<Gtk::Widget>(Glib::RefPtr<Gtk::Widget>(&page, [](Gtk::Widget*) {}));
  }
  static GtkWindow* save_question() {
    GListModel* toplevels = gtk_window_get_toplevels();
    GtkWindow* found = nullptr;
    for (guint i = 0; i < g_list_model_get_n_items(toplevels) && !found; ++i) {
      auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, i));
      if (g_type_name(G_OBJECT_TYPE(window)) == std::string("PanelSaveDialog") &&
          gtk_widget_get_visible(GTK_WIDGET(window)))
        found = window;
      g_object_unref(window);
    }
    return found;
  }
  // Closes the page through its tab and answers "Save" to the question a modified page asks.
  static void close_and_save(ModelView& page) {
    // A question still open is the last one, answered already.
    ASSERT_TRUE(tests::iterate_until([] { return save_question() == nullptr; }));
    panel_widget_close(page.panel_gobj());
    ASSERT_TRUE(tests::iterate_until([] { return save_question() != nullptr; }));
    adw_message_dialog_response(ADW_MESSAGE_DIALOG(save_question()), "save");
  }
  // The message boxes on screen, left open.
  static int message_boxes() {
    int count = 0;
    GListModel* toplevels = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
      auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, i));
      // The closing question is a message dialog of a type of its own.
      if (g_type_name(G_OBJECT_TYPE(window)) == std::string("AdwMessageDialog")) ++count;
      g_object_unref(window);
    }
    return count;
  }
  static std::string working_folder(const std::string& file) {
    return Glib::build_filename(Glib::path_get_dirname(file),
                                archives::ArchiveBase::working_name(Glib::path_get_basename(file)));
  }

  static GtkWidget* find_named(GtkWidget* root, const std::string& name) {
    if (gtk_widget_get_name(root) == name) return root;
    for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
      if (GtkWidget* found = find_named(child, name)) return found;
    return nullptr;
  }

  tests::TempFolder m_folder{"orvandel-model-pages"};
  std::optional<std::string> m_config;
  std::unique_ptr<Gtk::Window> m_window;
  workspace::Workspace* m_workspace = nullptr;
};

TEST_F(ModelPagesInWorkspace, ClosingAPageWithAModelFileRemovesItsWorkingFolder) {
  tests::FilePickerStub picker;
  const std::string opened = m_folder.file("opened.ydm");
  {
    auto& page = open();
    page.get_diagram().create_node(NodeKind::TABLE, 40, 40);
    ASSERT_TRUE(page.get_diagram().save_to_file(opened));
    page.get_diagram().close();
  }
  struct Case {
    const char* name;
    bool from_file;
    std::string file;
    std::function<void(ModelView&)> bind;
  };
  const Case cases[] = {
      {"opened from a file", true, opened, [](ModelView&) {}},
      {"saved as a new model", false, m_folder.file("new.ydm"),
       [&](ModelView& page) {
         page.get_diagram().create_node(NodeKind::NOTE, 40, 40);
         page.save_model();
         picker.answer(FilePicker::Outcome::CHOSEN, m_folder.file("new"));
       }},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    auto& page = open(each.from_file ? each.file : std::string());
    each.bind(page);
    ASSERT_FALSE(page.get_dirty());
    ASSERT_EQ(page.get_diagram().get_archive()->get_file_path(), each.file);
    ASSERT_TRUE(Glib::file_test(working_folder(each.file), Glib::FileTest::IS_DIR));
    auto alive = watch(page);
    panel_widget_close(page.panel_gobj());
    ASSERT_TRUE(tests::iterate_until([&] { return !alive.get(); }));
    EXPECT_FALSE(Glib::file_test(working_folder(each.file), Glib::FileTest::EXISTS));
    EXPECT_TRUE(Glib::file_test(each.file, Glib::FileTest::IS_REGULAR));
  }
  EXPECT_EQ(close_message_boxes(), 0);
}

TEST_F(ModelPagesInWorkspace, SaveInTheClosingQuestionClosesOnlyOnceTheFileIsWritten) {
  tests::FilePickerStub picker;
  auto& page = open();
  auto alive = watch(page);
  page.get_diagram().create_node(NodeKind::TABLE, 40, 40);
  ASSERT_TRUE(page.get_dirty());

  // A new model asks for its file; dismissing the dialog keeps the tab.
  close_and_save(page);
  ASSERT_TRUE(tests::iterate_until([&] { return picker.requests().size() == 1u; }));
  ASSERT_TRUE(alive.get());
  picker.answer(FilePicker::Outcome::DISMISSED, "", "dismissed");
  ASSERT_TRUE(tests::iterate_until([] { return save_question() == nullptr; }));
  // Time for the tab to close, which it must not.
  tests::iterate_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(alive.get());
  EXPECT_TRUE(page.get_dirty());
  EXPECT_EQ(save_question(), nullptr);

  // A file that cannot be written: the error shows and the tab stays.
  Glib::file_set_contents(m_folder.file("plain"), "");
  close_and_save(page);
  ASSERT_TRUE(tests::iterate_until([&] { return picker.requests().size() == 2u; }));
  picker.answer(FilePicker::Outcome::CHOSEN, m_folder.file("plain/model"));
  // The error is told, and the question has taken the failed save's answer.
  ASSERT_TRUE(tests::iterate_until([] { return message_boxes() > 0 && save_question() == nullptr; }));
  ASSERT_TRUE(alive.get());
  EXPECT_TRUE(page.get_dirty());
  EXPECT_EQ(close_message_boxes(), 1);

  // Written: then the tab goes.
  close_and_save(page);
  ASSERT_TRUE(tests::iterate_until([&] { return picker.requests().size() == 3u; }));
  ASSERT_TRUE(alive.get());
  picker.answer(FilePicker::Outcome::CHOSEN, m_folder.file("shop"));
  ASSERT_TRUE(tests::iterate_until([&] { return !alive.get(); }));
  EXPECT_FALSE(Glib::file_test(working_folder(m_folder.file("shop.ydm")), Glib::FileTest::EXISTS));
  auto saved = archives::ModelArchive::create(Gio::File::create_for_path(m_folder.file("shop.ydm")));
  EXPECT_EQ(saved->load(nullptr).size(), 1u);
  saved->close();
}

TEST_F(ModelPagesInWorkspace, AModelFileThatCannotBeReplacedKeepsItsTab) {
  const std::string file = m_folder.file("kept.ydm");
  {
    auto& first = open();
    first.get_diagram().create_node(NodeKind::TABLE, 40, 40);
    ASSERT_TRUE(first.get_diagram().save_to_file(file));
    first.get_diagram().close();
  }
  auto& page = open(file);
  auto alive = watch(page);
  page.get_diagram().create_node(NodeKind::NOTE, 300, 40);
  ASSERT_TRUE(page.get_dirty());
  // A folder where the file was: the write cannot take its place.
  g_unlink(file.c_str());
  g_mkdir(file.c_str(), 0700);
  close_and_save(page);
  // The error is told, and the question has taken the failed save's answer.
  ASSERT_TRUE(tests::iterate_until([] { return message_boxes() > 0 && save_question() == nullptr; }));
  ASSERT_TRUE(alive.get());
  EXPECT_TRUE(page.get_dirty());
  EXPECT_EQ(close_message_boxes(), 1);

  g_rmdir(file.c_str());
  close_and_save(page);
  ASSERT_TRUE(tests::iterate_until([&] { return !alive.get(); }));
  auto saved = archives::ModelArchive::create(Gio::File::create_for_path(file));
  EXPECT_EQ(saved->load(nullptr).size(), 2u);
  saved->close();
}

TEST_F(ModelPagesInWorkspace, TheModelsPaneListsTheFolderModelsAreSavedIn) {
  auto* pane = dynamic_cast<panes::FilePane*>(Glib::wrap(find_named(GTK_WIDGET(m_workspace->gobj()), "model")));
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(tests::iterate_until([&] { return !pane->get_location().empty(); }));
  auto server = m_connection->get_server();
  const std::string folder =
      helpers::UserFolders::files_of(server->get_provider(), server->get_title(), "Model", m_workspace->get_folder());
  EXPECT_EQ(pane->get_location(), folder);
  EXPECT_EQ(folder.rfind(m_folder.file("Documents"), 0), 0u) << folder;
}

// A desktop that names no Documents folder.
class ModelPagesWithoutDocuments : public ModelPagesInWorkspace {
protected:
  std::string user_dirs() override { return "XDG_DESKTOP_DIR=\"" + m_folder.file("Desktop") + "\"\n"; }
};

// The save dialog of a new model starts in the user's models folder under Documents, or, on a
// desktop without a Documents folder, in the home folder: never in the connection's hidden folder.
void expect_save_dialog_in(ModelView& page, const std::shared_ptr<::orvandel::model::setting::Server>& server,
                           const std::string& hidden, const std::string& folder) {
  tests::FilePickerStub picker;
  // The application points the dialogs at the connection of the workspace in front.
  ModelHelper::set_model_folder_source(
      [&] { return helpers::UserFolders::dialog_folder(server->get_provider(), server->get_title(), "Model"); });
  std::shared_ptr<void> unset(nullptr, [](void*) { ModelHelper::set_model_folder_source(nullptr); });
  page.get_diagram().create_node(NodeKind::NOTE, 40, 40);
  page.save_model();
  ASSERT_EQ(picker.requests().size(), 1u);
  EXPECT_EQ(picker.last().folder, folder);
  EXPECT_NE(picker.last().folder.rfind(hidden, 0), 0u) << picker.last().folder;
  picker.answer(FilePicker::Outcome::DISMISSED, "", "dismissed");
  page.get_diagram().close();
}

TEST_F(ModelPagesInWorkspace, TheSaveDialogStartsInTheModelsFolderUnderDocuments) {
  auto server = m_connection->get_server();
  expect_save_dialog_in(
      open(), server, m_workspace->get_folder(),
      Glib::build_filename(m_folder.file("Documents"), helpers::UserFolders::VENDOR, helpers::UserFolders::TITLE,
                           helpers::UserFolders::component(server->get_provider()),
                           helpers::UserFolders::component(server->get_title()), "Model"));
}

TEST_F(ModelPagesWithoutDocuments, TheSaveDialogStartsInTheHomeFolder) {
  // GLib keeps a folder it has read once for the life of the process.
  if (g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS))
    GTEST_SKIP() << "this process has read a Documents folder already";
  expect_save_dialog_in(open(), m_connection->get_server(), m_workspace->get_folder(), Glib::get_home_dir());
}

}  // namespace
}  // namespace orvandel::interface::model::model_page_close_gui_test
