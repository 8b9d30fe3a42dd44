/*
 * Checks, without opening a window, the rules that choose which feed messages suit a list of
 * languages, which addresses may be opened and where a website target leads.
 */
#include "interface/workbench/home_view.hpp"

#include <gtest/gtest.h>

#include "interface/actions/core/application_actions.hpp"
#include "interface/business/showcase.hpp"
#include "interface/workbench/link_opener.hpp"

namespace orvandel::interface::workbench::home_view_test {
namespace {

// Sets just the fields the selection tests depend on; a higher day in January 2026 means a newer
// message.
std::shared_ptr<business::Showcase> item(int id, const std::string& locale, int day) {
  auto showcase = std::make_shared<business::Showcase>();
  showcase->id = id;
  showcase->locale = locale;
  showcase->start = Glib::DateTime::create_utc(2026, 1, day, 0, 0, 0);
  return showcase;
}

std::vector<int> ids(const HomeView::Messages& messages) {
  std::vector<int> result;
  for (const auto& m : messages) result.push_back(m->id);
  return result;
}

TEST(HomeMessages, LanguagesPickMessagesNewestFirstWithEnglishAsFallback) {
  HomeView::Messages feed{item(1, "en", 1), item(2, "de", 2), item(3, "", 3), item(4, "DE", 5)};
  // "DE" matches de whatever its case, and the message without a locale suits this reader too. The
  // English one is left out because German ones exist.
  EXPECT_EQ(ids(HomeView::select_messages(feed, {"de_DE", "de", "C"})), (std::vector<int>{4, 3, 2}));
  // The feed itself is now ordered newest first.
  EXPECT_EQ(ids(feed), (std::vector<int>{4, 3, 2, 1}));

  // No message is in Japanese, so the English ones are chosen and the French one is not.
  HomeView::Messages english{item(1, "en", 1), item(2, "fr", 2), item(5, "EN", 3)};
  EXPECT_EQ(ids(HomeView::select_messages(english, {"ja_JP", "ja", "C"})), (std::vector<int>{5, 1}));
  EXPECT_EQ(ids(HomeView::select_messages(english, {"en_US", "en", "C"})), (std::vector<int>{5, 1}));
}

TEST(HomeMessages, OnlyWebAndMailAddressesAreOpened) {
  // The scheme decides, in upper or lower case; a bare path has none and is refused.
  for (const auto& [uri, openable] : std::vector<std::pair<std::string, bool>>{{"https://orvandel.org", true},
                                                                               {"HTTP://orvandel.org", true},
                                                                               {"mailto:team@orvandel.org", true},
                                                                               {"file:///etc/passwd", false},
                                                                               {"/usr/bin/xterm", false},
                                                                               {"javascript:alert(1)", false}}) {
    EXPECT_EQ(LinkOpener::is_openable(uri), openable) << uri;
  }
}

TEST(HomeMessages, WebsiteTargetsFollowTheLanguage) {
  using actions::core::ApplicationActions;
  EXPECT_EQ(ApplicationActions::website_url("Official", false), "https://orvandel.org/");
  EXPECT_EQ(ApplicationActions::website_url("Manual", true), "https://orvandel.org/zh/document/");
  // An unknown target leads to the official site instead of giving an empty address.
  EXPECT_EQ(ApplicationActions::website_url("anything", false), ApplicationActions::website_url("Official", false));
  EXPECT_EQ(ApplicationActions::website_url("MySQL", true), "https://dev.mysql.com/doc/");
}

}  // namespace
}  // namespace orvandel::interface::workbench::home_view_test
