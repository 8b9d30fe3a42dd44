#pragma once

#include <string>

#include <gtkmm/notebook.h>

#include "tests/interface/objects/editors/object_editor_test_support.hpp"
#include "tests/support/gui/widget_search.hpp"

namespace orvandel::tests {

// The view, routine and account editors against the test server: a view, a function and a
// procedure (every parameter direction, a BEGIN ... END body with ";" inside a string), and
// accounts: a user whose name holds "@", roles granted to it and to each other.
class MoreEditorsTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    if (HasFatalFailure()) return;
    m_cleanup = "DROP USER IF EXISTS " + user_sql() + "; DROP USER IF EXISTS " + fresh_user_sql() +
                "; DROP ROLE IF EXISTS '" + role() + "'; DROP ROLE IF EXISTS '" + reader() +
                "'; DROP ROLE IF EXISTS '" + fresh_role() + "';";
    run_client(account(), "", m_cleanup);
    auto result = run_client(
        account(), database(),
        "CREATE TABLE region (id INT PRIMARY KEY, name VARCHAR(20), price DECIMAL(10,2));"
        "INSERT INTO region VALUES (1, 'north', 1.50), (2, 'south', 2.50);"
        "CREATE VIEW v_region AS SELECT id, name FROM region WHERE id > 0;"
        "CREATE FUNCTION f_add(a INT, b DECIMAL(10,2)) RETURNS DECIMAL(10,2) DETERMINISTIC RETURN a + b;"
        "CREATE USER " +
            user_sql() +
            " IDENTIFIED BY 'Secret-1';"
            "CREATE ROLE '" +
            reader() + "'; CREATE ROLE '" + role() + "'; GRANT '" + reader() + "' TO '" + role() + "'; GRANT '" +
            role() + "' TO " + user_sql() + "; GRANT SELECT ON `" + database() + "`.* TO " + user_sql() + ";");
    ASSERT_TRUE(result.ok) << result.error;
    // One statement, sent whole.
    m_connection->execute_no_query("CREATE PROCEDURE `" + database() +
                                   "`.p_io(IN a INT, OUT b VARCHAR(20), INOUT c INT UNSIGNED)\n"
                                   "BEGIN\n  SET b = CONCAT('x;', a);\n  SET c = c + a;\nEND");
  }
  void TearDown() override {
    if (!m_cleanup.empty()) run_client(account(), "", m_cleanup);
    EditorTest::TearDown();
  }

  std::string user_name() const { return "a@b.com_" + database(); }
  std::string user_sql() const { return "'" + user_name() + "'@'%'"; }
  std::string fresh_user() const { return "ot_new_" + database(); }
  std::string fresh_user_sql() const { return "'" + fresh_user() + "'@'%'"; }
  std::string role() const { return "ot_role_" + database(); }
  std::string reader() const { return "ot_reader_" + database(); }
  std::string fresh_role() const { return "ot_fresh_" + database(); }

  std::string grants(const std::string& grantee) {
    auto result = run_client(account(), "", "SHOW GRANTS FOR " + grantee);
    EXPECT_TRUE(result.ok) << result.error;
    return result.output;
  }

  // Makes and shows every page, as a user switching through the tabs would.
  static void show_pages(interface::objects::ObjectEditor& editor) {
    for (int i = 0; i < editor.get_book().get_n_pages(); ++i) {
      editor.get_book().set_current_page(i);
      EXPECT_TRUE(iterate_until([&] { return editor.get_page_ready(i); }));
    }
    editor.get_book().set_current_page(0);
  }

  // The widgets of `type` under `root`, in the order they show.
  static std::vector<GtkWidget*> widgets_of(GtkWidget* root, GType type) {
    std::vector<GtkWidget*> found;
    if (G_TYPE_CHECK_INSTANCE_TYPE(root, type)) found.push_back(root);
    for (auto* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
      for (auto* widget : widgets_of(child, type)) found.push_back(widget);
    return found;
  }

  void shoot(const std::string& name, Gtk::Widget* widget = nullptr) {
    EXPECT_FALSE(Shot::save_png(widget ? *widget : m_workspace->window(), name).empty());
  }

  std::string m_cleanup;

private:
  struct Shot : GuiTest {
    using GuiTest::save_png;
    void TestBody() override {}
  };
};

}  // namespace orvandel::tests
