/*
 * Shows a SearchView in a real window over a small in-memory set of members and compares the names
 * it lists. The fixture fills a DataHost, hands it to the view and presents the window; the test
 * then searches by keyword and narrows the result through the category combo. rows() reads the
 * view's current result model, so each expectation depends on the steps before it.
 */
#include "interface/objects/tools/search_view.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/window.h>

#include "interface/intellisense/data_host.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::interface::objects::search_view_gui_test {
namespace {

using intellisense::DataTarget;
using intellisense::MemberDetail;
using intellisense::MemberType;

class SearchViewGui : public tests::GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    m_host = intellisense::DataHost::create("shop");
    auto add = [&](MemberType type, const std::string& entity, const std::string& name) {
      m_host->append(
          MemberDetail::create_with_args(DataTarget::STRUCTURE, type, 0, "shop", "shop", entity, name, "", "", ""));
    };
    add(MemberType::TABLE, "", "orders");
    add(MemberType::TABLE, "", "order_lines");
    add(MemberType::COLUMN, "orders", "order_date");
    add(MemberType::COLUMN, "order_lines", "ordinal");
    add(MemberType::COLUMN, "orders", "total");
    m_host->append(
        MemberDetail::create_with_args(DataTarget::KEYWORDS, MemberType::KEYWORD, 0, "", "", "", "ORDER", "", "", ""));
    m_view = Gtk::make_managed<SearchView>();
    m_view->set_data_host(m_host);
    m_window = std::make_unique<Gtk::Window>();
    m_window->set_default_size(760, 360);
    m_window->set_child(*m_view);
    m_window->present();
  }

  std::vector<std::string> rows() const {
    std::vector<std::string> names;
    auto results = m_view->get_results();
    for (guint i = 0; i < results->get_n_items(); ++i) names.push_back(results->get_item(i)->get_name());
    return names;
  }

  void TearDown() override {
    // The view is a managed child of the window and goes with it, so m_view must not be used after
    // this.
    m_window.reset();
    GuiTest::TearDown();
  }

  std::shared_ptr<intellisense::DataHost> m_host;
  std::unique_ptr<Gtk::Window> m_window;
  SearchView* m_view = nullptr;
};

TEST_F(SearchViewGui, FindsByPrefixAndFiltersByCategory) {
  EXPECT_EQ(m_view->get_combo_category().get_selected(), 8u);
  m_view->set_keyword("ORD");
  m_view->search();
  // The match ignores case and leaves out "total". The names come in descending byte order: 'i'
  // before 'e', 's' before '_', 'l' before 'd', and lower case before upper case.
  EXPECT_EQ(rows(), (std::vector<std::string>{"ordinal", "orders", "order_lines", "order_date", "ORDER"}));

  // A column by prefix, with where it lives.
  m_view->get_combo_category().set_selected(4);
  // Changing the category narrows the rows without another search(), and the two columns keep
  // their order.
  EXPECT_EQ(rows(), (std::vector<std::string>{"ordinal", "order_date"}));
  EXPECT_EQ(m_view->get_results()->get_item(1)->get_entity(), "orders");
  save_png(*m_window, "search_view");

  // A keyword that finds nothing leaves the rows of the last search.
  m_view->set_keyword("zzz");
  m_view->search();
  EXPECT_EQ(rows().size(), 2u);
  // Index 2 gives 1 << 2 = 4; index 8, the initial selection, gives 255, the eight low bits
  // together.
  EXPECT_EQ(SearchView::category_mask(2), 4u);
  EXPECT_EQ(SearchView::category_mask(8), 255u);
  EXPECT_STREQ(SearchView::member_icon(128), "orvandel-object-procedure");
  EXPECT_STREQ(SearchView::member_icon(512), "orvandel-object-others");
}

}  // namespace
}  // namespace orvandel::interface::objects::search_view_gui_test
