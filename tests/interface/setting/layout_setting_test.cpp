/*
 * Checks how open, favourite and recent views go to a JSON file and come back. Opening a view puts
 * it in both the open and the recent list, and marking one as favourite fills the third. A
 * successful load gives the layout its path, while save_as writes to a path without adopting it.
 * The last test covers a file that holds something other than a layout.
 */
#include <gtest/gtest.h>

#include "interface/setting/layout_setting.hpp"
#include "interface/setting/work_view.hpp"
#include "tests/vossa/log/log_test_support.hpp"

namespace layout_setting_test {
namespace {

using orvandel::interface::setting::LayoutSetting;
using orvandel::interface::setting::WorkView;
using orvandel::tests::ScratchFolder;

TEST(LayoutSetting, OpenRecordsAreWrittenInBothListsAndReadBackApart) {
  ScratchFolder folder;
  auto layout = LayoutSetting::create();
  EXPECT_THROW(layout->load(folder.file("layout.json")), Glib::Error);
  layout->save();  // no successful load: nothing written
  EXPECT_TRUE(folder.names().empty());

  auto view = WorkView::create_with_names("icon", "orders", "shop", "shop", "orders", "");
  view->set_view("ContentView");
  view->set_activated(Glib::DateTime::create_utc(2024, 3, 1, 10, 0, 0));
  layout->open(view);
  auto edited = WorkView::create();
  edited->set_row(3);
  edited->set_dirty(true);
  // Half a second is written as .500000, while the whole second of the other view gets no
  // fraction.
  edited->set_activated(Glib::DateTime::create_utc(2024, 3, 1, 10, 0, 0.5));
  layout->favor(edited);
  layout->save_as(folder.file("layout.json"));
  // The row and dirty keys appear for the favourite, where they were set, and are left out for the
  // other view, as is a column key for both.
  EXPECT_EQ(folder.read("layout.json"), R"({
  "views" : [
    {
      "view" : "ContentView",
      "icon" : "icon",
      "title" : "orders",
      "database" : "shop",
      "schema" : "shop",
      "object" : "orders",
      "extend" : "",
      "cached" : "",
      "activated" : "2024-03-01T10:00:00Z"
    }
  ],
  "favorites" : [
    {
      "view" : "",
      "icon" : "",
      "title" : "",
      "database" : "",
      "schema" : "",
      "object" : "",
      "extend" : "",
      "cached" : "",
      "row" : 3,
      "dirty" : true,
      "activated" : "2024-03-01T10:00:00.500000Z"
    }
  ],
  "recents" : [
    {
      "view" : "ContentView",
      "icon" : "icon",
      "title" : "orders",
      "database" : "shop",
      "schema" : "shop",
      "object" : "orders",
      "extend" : "",
      "cached" : "",
      "activated" : "2024-03-01T10:00:00Z"
    }
  ]
})");
  EXPECT_TRUE(layout->get_path().empty());

  auto again = LayoutSetting::create();
  again->load(folder.file("layout.json"));
  EXPECT_EQ(again->get_path(), folder.file("layout.json"));
  ASSERT_EQ(again->get_views().size(), 1u);
  // The record stands in the file twice and is read into two objects, so closing the open view
  // must leave the recent one in place.
  EXPECT_NE(again->get_views()[0], again->get_recents()[0]);
  again->close(again->get_views()[0]);
  EXPECT_TRUE(again->get_views().empty());
  EXPECT_EQ(again->get_recents().size(), 1u);
  EXPECT_EQ(again->get_favorites()[0]->get_row(), 3);
  // The file has no column for this view, so the value read back is 0.
  EXPECT_EQ(again->get_favorites()[0]->get_column(), 0);
  EXPECT_TRUE(again->get_favorites()[0]->get_dirty());
}

TEST(LayoutSetting, RecentLimitTrimsOneAtATime) {
  auto layout = LayoutSetting::create();
  for (int i = 0; i < 3; ++i) layout->open(WorkView::create());
  layout->initialize(6, 1);
  layout->open(WorkView::create());
  // Three recent views and a new one make four; one is dropped and three remain, so a single
  // opening does not cut the list down to the limit at once. The open views are not trimmed.
  EXPECT_EQ(layout->get_recents().size(), 3u);
  EXPECT_EQ(layout->get_views().size(), 4u);
}

TEST(LayoutSetting, DamagedFileIsKeptBesideBeforeItIsOverwritten) {
  ScratchFolder folder;
  folder.write("layout.json", "[]");
  auto layout = LayoutSetting::create();
  layout->load(folder.file("layout.json"));  // no object: nothing changes, nothing reported
  EXPECT_TRUE(layout->get_path().empty());
  // The load left the existing content unread into the layout, so saving over it has to put a copy
  // aside first.
  layout->save_as(folder.file("layout.json"));
  ASSERT_FALSE(layout->get_file().get_kept_copy().empty());
  EXPECT_EQ(ScratchFolder::read_file(layout->get_file().get_kept_copy()), "[]");
}

}  // namespace
}  // namespace layout_setting_test
