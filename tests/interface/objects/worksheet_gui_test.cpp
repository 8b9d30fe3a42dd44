/*
 * Checks the behaviour that document pages share: numbering and reuse, the message built from
 * their coordinates, dirty tracking, and the notebook tab that mirrors it. Small page classes
 * stand in for real ones, except in the icon test, which builds the real query page. Pages come
 * either from the workspace, which gives them title and connection, or straight from make_managed,
 * in which case the test initializes them itself. Saves and loads finish through callbacks, so
 * tests run the main loop until a flag is set. The connection is never opened.
 */
#include "interface/objects/worksheet.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtkmm/label.h>
#include <gtkmm/notebook.h>

#include "interface/objects/pages/work_page.hpp"
#include "interface/objects/query/query_view.hpp"
#include "interface/widgets/book_title_bar.hpp"
#include "marnel/meta/meta_table.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/test_workbench.hpp"
#include "tests/support/main_loop.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::objects::worksheet_gui_test {
namespace {

using contracts::ide::PageType;

class QueryPage : public Worksheet {
public:
  // set_child can take m_label here because members are constructed before the constructor body
  // runs.
  QueryPage() : Glib::ObjectBase("OrvandelTestQueryPage") { set_child(m_label); }
  Gtk::Label m_label{"SELECT 1;"};
};

class SpecialQueryPage : public QueryPage {
public:
  // Glib::ObjectBase is a virtual base, so the most derived class initializes it and the name
  // given in QueryPage is ignored here. That gives the subclass a GType of its own.
  SpecialQueryPage() : Glib::ObjectBase("OrvandelTestSpecialQueryPage") {}
};

class WorksheetTest : public tests::GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    tests::register_user_settings();
    connection = vossa::supports::database::mysql::MySQLConnection::create();
    workspace = std::make_unique<tests::TestWorkspace>(connection);
    workbench = std::make_unique<tests::TestWorkbench>(*workspace);
  }
  void TearDown() override {
    // The workbench was built on the workspace, so it goes first.
    workbench.reset();
    workspace.reset();
    GuiTest::TearDown();
  }
  // Opens a page with database and schema "shop" and an empty object. Returns null if the page
  // built is not a Worksheet.
  Worksheet* open(const PageType& type, const std::string& title, bool reuse = false) {
    return dynamic_cast<Worksheet*>(workbench->get_workspace()->build_page(type, title, "orvandel-object-query", "shop",
                                                                           "shop", "", "", reuse, false));
  }
  static std::string title_of(Worksheet* page) { return panel_widget_get_title(page->panel_gobj()); }

  std::shared_ptr<vossa::contracts::database::IConnection> connection;
  std::unique_ptr<tests::TestWorkspace> workspace;
  std::unique_ptr<tests::TestWorkbench> workbench;
};

// Every image of the real worksheet, toolbar and results tabs included, shows the icon it names,
// though no application runs here: none falls back to the missing-image placeholder.
TEST_F(WorksheetTest, TheWorksheetsIconsAreFoundOutsideTheApplication) {
  auto* page = open(PageType::of<QueryView>("QueryView"), "Query");
  ASSERT_NE(page, nullptr);
  auto* theme = gtk_icon_theme_get_for_display(gdk_display_get_default());
  std::vector<std::string> names;
  // A std::function rather than auto, because the lambda calls itself by name.
  std::function<void(GtkWidget*)> walk = [&](GtkWidget* widget) {
    if (GTK_IS_IMAGE(widget) && gtk_image_get_storage_type(GTK_IMAGE(widget)) != GTK_IMAGE_EMPTY) {
      const char* name = gtk_image_get_icon_name(GTK_IMAGE(widget));
      // The icon name is null for an image that holds a picture of another kind. The substitute is
      // no icon name either, so the theme check below fails and prints it.
      names.push_back(name ? name : "(not an icon)");
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
      walk(child);
  };
  walk(GTK_WIDGET(page->gobj()));
  ASSERT_FALSE(names.empty());
  // A known toolbar icon shows that the walk got down into the nested widgets, not just that it
  // found some image.
  EXPECT_NE(std::find(names.begin(), names.end(), "orvandel-feature-history"), names.end());
  for (const auto& name : names) {
    EXPECT_NE(name, "image-missing");
    EXPECT_TRUE(gtk_icon_theme_has_icon(theme, name.c_str())) << name;
  }
  workspace->window().present();
  ASSERT_TRUE(tests::laid_out(GTK_WIDGET(workspace->window().gobj())));
  save_png(workspace->window(), "worksheet-icons");
}

TEST_F(WorksheetTest, SecondPageOfOneTitleIsNumberedAndReuseShowsTheLatest) {
  auto query = PageType::of<QueryPage>("QueryPage");
  auto* first = open(query, "Query");
  auto* second = open(query, "Query");
  workspace->window().present();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(title_of(first), "Query");
  EXPECT_EQ(title_of(second), "2 - Query");
  EXPECT_EQ(title_of(open(query, "Query")), "3 - Query");

  // Latest first; a subclass is another kind of page.
  auto* special = open(PageType::of<SpecialQueryPage>("SpecialQueryPage"), "Query");
  EXPECT_EQ(title_of(special), "Query");
  // Matches on the title as given to open, so "2 - Query" and "3 - Query" are found as well.
  // Passing a type leaves out the SpecialQueryPage, giving 3; a null type takes any kind, giving
  // 4.
  auto found = workspace->find_worksheets("Query", &typeid(QueryPage));
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found.back(), first);
  EXPECT_EQ(workspace->find_worksheets("Query", nullptr).size(), 4u);

  // With reuse set, the newest match comes back, here the one titled "3 - Query", and the count
  // stays at 4.
  EXPECT_EQ(open(query, "Query", true), found.front());
  EXPECT_EQ(workspace->get_worksheets().size(), 4u);
  EXPECT_EQ(first->get_connection(), connection);
  EXPECT_EQ(first->get_message(), "shop.");
  ASSERT_TRUE(tests::iterate_until([&] { return workspace->window().get_mapped(); }));
  save_png(workspace->window(), "worksheet-workbench");
}

TEST_F(WorksheetTest, MessageJoinsTheCoordinatesThatAreSet) {
  // A schema equal to the database is written once, and an empty part brings no dot of its own. A
  // database without an object keeps its dot, so shop, shop and "" give "shop.", while shop, sales
  // and orders give "shop.sales.orders".
  struct Case {
    const char* database;
    const char* schema;
    const char* object;
    const char* message;
  } cases[] = {
      {"shop", "shop", "orders", "shop.orders"},
      {"shop", "sales", "orders", "shop.sales.orders"},
      {"shop", "shop", "", "shop."},
      {"", "", "", ""},
      {"", "", "orders", "orders"},
  };
  for (const auto& c : cases) {
    auto* page = Gtk::make_managed<QueryPage>();
    // The page has no parent to own it, so the test takes over the floating reference; the unref
    // below then frees it.
    g_object_ref_sink(page->gobj());
    page->initialize(connection, c.database, c.schema, c.object, "");
    EXPECT_EQ(page->get_message(), c.message) << c.database << "/" << c.schema << "/" << c.object;
    g_object_unref(page->gobj());
  }
}

TEST_F(WorksheetTest, DirtyStateFollowsEditsSavesAndLoads) {
  auto* page = open(PageType::of<QueryPage>("QueryPage"), "Query");
  int changed = 0;
  std::vector<std::string> notified;
  page->signal_changed().connect([&] { ++changed; });
  page->signal_property_changed().connect([&](const char* name) { notified.push_back(name); });

  page->make_dirty_and_event();
  EXPECT_TRUE(page->get_dirty());
  EXPECT_TRUE(workspace->get_dirty());
  EXPECT_EQ(changed, 1);

  bool saved = false;
  // Saving goes through the workspace, yet it must clean the page: the page's flag and change
  // count are checked afterwards.
  workspace->save_async([&](const auto& result) {
    workspace->save_finish(result);
    saved = true;
  });
  ASSERT_TRUE(tests::iterate_until([&] { return saved; }));
  EXPECT_FALSE(page->get_dirty());
  EXPECT_EQ(changed, 2);

  page->make_dirty_and_event();
  bool loaded = false;
  page->load_async([&](const auto& result) {
    page->load_finish(result);
    loaded = true;
  });
  ASSERT_TRUE(tests::iterate_until([&] { return loaded; }));
  EXPECT_FALSE(page->get_dirty());
  // The earlier edit alone added 1, and this edit and load together move the count from 2 to 3, so
  // the load is expected to clear the flag without a signal.
  EXPECT_EQ(changed, 3);

  page->set_database("shop");
  page->set_object("");
  page->set_object("orders");
  // set_database leaves no entry here. set_object leaves one per call, even for "", which the
  // object already was.
  EXPECT_EQ(notified, (std::vector<std::string>{"object", "object"}));
  EXPECT_EQ(title_of(page), "orders");
}

TEST_F(WorksheetTest, KeepsNoReferenceOnItsConnection) {
  auto* page = open(PageType::of<QueryPage>("QueryPage"), "Query");
  std::weak_ptr<vossa::contracts::database::IConnection> watch = connection;
  connection.reset();
  // The fixture's reference is gone; handing the workspace a null connection drops its own. If the
  // page held a strong one, the weak pointer would not expire.
  workspace->build_repository_async(nullptr, [](const auto&) {});
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(page->get_connection(), nullptr);
}

TEST_F(WorksheetTest, NotebookTabTakesTheDirtyStyle) {
  Gtk::Window window;
  Gtk::Notebook book;
  window.set_child(book);
  auto* page = Gtk::make_managed<QueryPage>();
  page->initialize(connection, "shop", "shop", "orders", "");
  auto* bar = Gtk::make_managed<widgets::BookTitleBar>(book, *page, "orvandel-object-query", "Result 1");
  book.append_page(*page, *bar);
  EXPECT_EQ(bar->get_text(), "Result 1");
  // The tab carries neither style until the page first changes state.
  EXPECT_FALSE(bar->has_css_class("document-dirty") || bar->has_css_class("document-normal"));

  page->make_dirty_and_event();
  EXPECT_TRUE(bar->has_css_class("document-dirty"));
  EXPECT_FALSE(bar->has_css_class("document-normal"));
  window.present();
  ASSERT_TRUE(tests::laid_out(GTK_WIDGET(window.gobj())));
  save_png(window, "book-title-bar-dirty");

  // Checked without running the main loop: the style has to change before save_async returns. No
  // callback is needed.
  page->save_async(nullptr);
  EXPECT_TRUE(bar->has_css_class("document-normal"));
  EXPECT_FALSE(bar->has_css_class("document-dirty"));

  bar->set_can_close(false);
  EXPECT_FALSE(bar->get_can_close());

  // A right click does nothing, a single primary click selects, a double one closes.
  auto* other = Gtk::make_managed<Gtk::Label>("other");
  book.append_page(*other, "other");
  // Starts from the other tab so that a selection shows: the right click leaves index 1, the
  // single click moves to 0, and the double click takes the page count from 2 to 1.
  book.set_current_page(1);
  bar->tab_clicked_handler(GDK_BUTTON_SECONDARY, 1);
  EXPECT_EQ(book.get_current_page(), 1);
  bar->tab_clicked_handler(GDK_BUTTON_PRIMARY, 1);
  EXPECT_EQ(book.get_current_page(), 0);
  bar->tab_clicked_handler(GDK_BUTTON_PRIMARY, 2);
  EXPECT_EQ(book.get_n_pages(), 1);
  window.destroy();
}

class ColumnsPage : public WorkPage {
public:
  ColumnsPage() : Glib::ObjectBase("OrvandelTestColumnsPage") {}
};

TEST_F(WorksheetTest, WorkPageStartsCleanAndTracksEdits) {
  auto* page = Gtk::make_managed<ColumnsPage>();
  g_object_ref_sink(page->gobj());
  EXPECT_TRUE(ADW_IS_BIN(page->gobj()));
  int changed = 0;
  page->signal_changed().connect([&] { ++changed; });
  page->make_dirty_and_event();
  bool done = false;
  page->initialize_async(connection, "shop", "sales", [&](const auto& result) {
    page->initialize_finish(result);
    done = true;
  });
  // Tested before the wait on purpose: initialize_async must drop the earlier edit at once, not
  // when its callback runs.
  EXPECT_FALSE(page->get_dirty());
  EXPECT_EQ(page->get_schema(), "sales");
  ASSERT_TRUE(tests::iterate_until([&] { return done; }));

  page->make_dirty_and_event();
  // One for the edit before initializing and one for the edit after it; initializing itself adds
  // none.
  EXPECT_EQ(changed, 2);
  // Must precede the call that logs. GLib checks the next message against this pattern, and the
  // assert below stops the program if it never came.
  g_test_expect_message("zerith", G_LOG_LEVEL_CRITICAL, "*object != nullptr*");
  page->load(nullptr);  // refused: stays dirty
  g_test_assert_expected_messages();
  EXPECT_TRUE(page->get_dirty());
  page->save(orvandel::model::meta::MetaTable::create());
  EXPECT_FALSE(page->get_dirty());
  // Goes through the interface, as code that knows the page just as a loader would.
  contracts::IMetaLoader& loader = *page;
  EXPECT_EQ(loader.get_connection(), connection);
  EXPECT_FALSE(loader.get_load_cancellable()->is_cancelled());
  g_object_unref(page->gobj());
}

}  // namespace
}  // namespace orvandel::interface::objects::worksheet_gui_test
