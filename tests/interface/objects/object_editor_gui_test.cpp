/*
 * Opens table, index, trigger and database editors on objects of the server, visits their pages
 * and saves them without an edit. Each case takes the SHOW CREATE text before opening and compares
 * it after saving, and also looks for DDL in the statement log. Each worksheet is closed before
 * the next case starts.
 */
#include "interface/objects/object_editor.hpp"

#include <gtkmm/notebook.h>

#include "interface/objects/database_view.hpp"
#include "interface/objects/index_view.hpp"
#include "interface/objects/table_view.hpp"
#include "interface/objects/trigger_view.hpp"
#include "tests/interface/objects/object_editor_test_support.hpp"

namespace orvandel::interface::objects {
namespace {

class ObjectEditorTest : public tests::EditorTest {};

// Opening an editor on what the server has and saving it sends no DDL and changes nothing.
TEST_F(ObjectEditorTest, UnchangedObjectsSendNothing) {
  // For an index, object is its table and extend its own name, and SHOW CREATE is asked of the
  // table; the other types leave extend empty.
  struct Case {
    std::string type;
    std::string object;
    std::string extend;
    std::string kind;  // of SHOW CREATE
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"TableView", "customer", "", "TABLE", "`customer`"},
      {"TableView", "orders", "", "TABLE", "`orders`"},
      {"TableView", "archive_log", "", "TABLE", "`archive_log`"},
      {"TableView", "aria_log", "", "TABLE", "`aria_log`"},
      {"TableView", "child", "", "TABLE", "`child`"},
      {"IndexView", "customer", "ix_name", "TABLE", "`customer`"},
      {"IndexView", "customer", "ix_score", "TABLE", "`customer`"},
      {"IndexView", "customer", "uq_email", "TABLE", "`customer`"},
      {"IndexView", "orders", "ix_customer", "TABLE", "`orders`"},
      {"IndexView", "archive_log", "ix_line", "TABLE", "`archive_log`"},
      {"TriggerView", "trg_orders_bi", "", "TRIGGER", "`trg_orders_bi`"},
      {"DatabaseView", database(), "", "DATABASE", "`" + database() + "`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type + " " + c.object + " " + c.extend);
    const std::string before = show_create(c.kind, c.shown);
    // Stays null if no type below matches, and the assertion then stops the test before the
    // pointer is used.
    ObjectEditor* editor = nullptr;
    if (c.type == "TableView") editor = &open<TableView>(c.type, c.object, c.object);
    if (c.type == "IndexView") editor = &open<IndexView>(c.type, c.extend, c.object, c.extend);
    if (c.type == "TriggerView") editor = &open<TriggerView>(c.type, c.object, c.object);
    if (c.type == "DatabaseView") editor = &open<DatabaseView>(c.type, c.object, c.object);
    ASSERT_NE(editor, nullptr);
    // The streamed part is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(message_headings().empty()) << message_headings().front();
    // Filling the fields from the server must not count as an edit.
    EXPECT_FALSE(editor->get_dirty());
    // Every page shows once, as a user switching through them would.
    for (int i = 0; i < editor->get_book().get_n_pages(); ++i) {
      editor->get_book().set_current_page(i);
      tests::iterate_for(std::chrono::milliseconds(5));
    }
    // Asked after the page visits, so a change caused by merely showing a page would turn up here.
    EXPECT_EQ(editor->make(), "");
    // Marks the log's end, so that statements sent while opening are not counted against the save.
    const std::size_t mark = log_size();
    EXPECT_EQ(save(*editor), "");
    EXPECT_TRUE(ddl_since(mark).empty()) << ddl_since(mark).front();
    EXPECT_EQ(show_create(c.kind, c.shown), before);
    EXPECT_FALSE(editor->get_dirty());
    // An index worksheet is closed by the index's name, the others by the object's.
    m_workspace->close_worksheet(c.type == "IndexView" ? c.extend : c.object);
  }
}

}  // namespace
}  // namespace orvandel::interface::objects
