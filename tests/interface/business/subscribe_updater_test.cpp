#include "interface/business/subscribe_updater.hpp"

#include <glib/gstdio.h>

#include <fstream>
#include <sstream>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "interface/business/app_version.hpp"
#include "interface/business/showcase.hpp"
#include "interface/business/subscribe_timeline.hpp"
#include "tests/interface/business/web_fixture.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::interface::business::subscribe_updater_test {
namespace {

class Updater : public ::testing::Test {
protected:
  void SetUp() override {
    gchar* dir = g_dir_make_tmp("orvandel-updater-XXXXXX", nullptr);
    m_profile = dir;
    g_free(dir);
    g_mkdir_with_parents(Glib::build_filename(m_profile, "Cache").c_str(), 0700);
    m_updater.initialize(Glib::build_filename(m_profile, "Cache"));
    m_updater.set_service_url(m_web.base_url());
  }

  void TearDown() override {
    std::string command;
    gchar* argv[] = {const_cast<gchar*>("rm"), const_cast<gchar*>("-rf"), m_profile.data(), nullptr};
    g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  void fetch_version() {
    bool done = false;
    m_updater.update_version([&] { done = true; });
    ASSERT_TRUE(tests::iterate_until([&] { return done; }));
  }

  bool refresh(const Glib::DateTime& last_access) {
    bool done = false, written = false;
    m_updater.update_timeline(last_access, [&](bool result) {
      written = result;
      done = true;
    });
    EXPECT_TRUE(tests::iterate_until([&] { return done; }));
    return written;
  }

  std::string cache() const { return m_updater.get_cache_path(); }

  void age_cache(int days) {
    auto when = Glib::DateTime::create_now_local().add_days(-days);
    GFile* file = g_file_new_for_path(cache().c_str());
    g_file_set_attribute_uint64(file, G_FILE_ATTRIBUTE_TIME_MODIFIED, static_cast<guint64>(when.to_unix()),
                                G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    g_object_unref(file);
  }

  tests::LocalWebServer m_web;
  SubscribeUpdater m_updater;
  std::string m_profile;
};

const char* feed_v1 =
    R"({"broadcasts":[{"id":1,"locale":"en","title":"First","start":"2026-01-02T03:04:05"}],"other":1})";
const char* feed_v2 = R"({"broadcasts":[{"id":2,"locale":"en","title":"Second"},{"id":3,"title":"Third"}]})";

TEST_F(Updater, VersionRecordIsParsedAndANewerVersionAnnouncedWithoutDownloading) {
  m_web.answer(
      "/app/version", 200,
      R"({"version":"9.1.0","policy":2,"packages":["https://example.invalid/setup-9.1.0.run"],"unknown":true})");
  std::vector<std::pair<std::string, std::string>> announced;
  m_updater.signal_announced().connect(
      [&](const std::string& v, const std::string& page) { announced.emplace_back(v, page); });
  fetch_version();
  auto version = m_updater.get_version();
  ASSERT_TRUE(version);
  EXPECT_EQ(version->version, "9.1.0");
  EXPECT_EQ(version->policy, 2);
  ASSERT_EQ(version->packages.size(), 1u);
  EXPECT_EQ(version->product, "multiple");

  ASSERT_EQ(m_web.requests().size(), 1u);
  const auto& query = m_web.requests()[0].query;
  EXPECT_NE(query.find("product=orvandel&branch=mysql&features=AI"), std::string::npos) << query;
  EXPECT_NE(query.find("&os=linux"), std::string::npos) << query;

  m_updater.update_instance();
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0].first, "9.1.0");
  EXPECT_EQ(announced[0].second, m_web.base_url() + "/download/v9.1.0.html");
  // Nothing was fetched for the package, and nothing is left to run.
  tests::settle();
  // Time for a fetch to reach the server, which none must.
  tests::iterate_for(std::chrono::milliseconds(50));
  EXPECT_EQ(m_web.requests().size(), 1u);
}

TEST_F(Updater, PolicyOnlyGivesDefaultsAndEmptyBodyClearsButGarbageKeeps) {
  m_web.answer("/app/version", 200, R"({"policy":1})");
  fetch_version();
  auto version = m_updater.get_version();
  ASSERT_TRUE(version);
  EXPECT_EQ(version->version, "0.0.0.0");
  EXPECT_EQ(version->arch, "x86-64");
  EXPECT_EQ(version->policy, 1);
  EXPECT_TRUE(version->packages.empty());
  // No packages: nothing to announce.
  int announced = 0;
  m_updater.signal_announced().connect([&](const std::string&, const std::string&) { ++announced; });
  m_updater.update_instance();
  EXPECT_EQ(announced, 0);

  m_web.answer("/app/version", 200, "not json");
  fetch_version();
  EXPECT_EQ(m_updater.get_version(), version);
  m_web.answer("/app/version", 500, R"({"policy":3})");
  fetch_version();
  EXPECT_EQ(m_updater.get_version(), version);
  m_web.answer("/app/version", 200, "");
  fetch_version();
  EXPECT_FALSE(m_updater.get_version());
}

TEST_F(Updater, PlainHttpIsRefusedExceptOnTheLoopbackHost) {
  m_updater.set_service_url("http://updates.orvandel.org");
  fetch_version();
  EXPECT_FALSE(m_updater.get_version());
  EXPECT_TRUE(m_web.requests().empty());
}

TEST_F(Updater, FeedIsDownloadedOnlyOnASuccessAndAFailureKeepsTheOldFeedAndRetries) {
  m_web.answer("/app/" + m_updater.installation_id(), 200, feed_v1);
  EXPECT_TRUE(refresh(Glib::DateTime()));
  ASSERT_EQ(m_updater.get_timeline()->get_broadcasts().size(), 1u);
  auto first = m_updater.get_timeline()->get_broadcasts()[0];
  EXPECT_EQ(first->title, "First");
  EXPECT_EQ(first->start.to_unix(), Glib::DateTime::create_utc(2026, 1, 2, 3, 4, 5).to_unix());

  // Old enough to refresh; the service fails: the cache and the feed stay, the result says retry.
  age_cache(8);
  m_web.answer("/app/" + m_updater.installation_id(), 500, feed_v2);
  EXPECT_FALSE(refresh(Glib::DateTime::create_now_local().add_days(-8)));
  EXPECT_EQ(Glib::file_get_contents(cache()), feed_v1);
  ASSERT_EQ(m_updater.get_timeline()->get_broadcasts().size(), 1u);
  EXPECT_EQ(m_updater.get_timeline()->get_broadcasts()[0]->title, "First");

  // The next start tries again and takes the new feed.
  m_web.answer("/app/" + m_updater.installation_id(), 200, feed_v2);
  EXPECT_TRUE(refresh(Glib::DateTime::create_now_local().add_days(-8)));
  EXPECT_EQ(Glib::file_get_contents(cache()), feed_v2);
  EXPECT_EQ(m_updater.get_timeline()->get_broadcasts().size(), 2u);
  EXPECT_EQ(m_web.count("/app/" + m_updater.installation_id()), 3u);
}

TEST_F(Updater, RecentCacheIsLoadedWithoutDownloading) {
  Glib::file_set_contents(cache(), feed_v1);
  age_cache(6);
  EXPECT_FALSE(refresh(Glib::DateTime::create_now_local().add_days(-6)));
  EXPECT_TRUE(m_web.requests().empty());
  EXPECT_EQ(m_updater.get_timeline()->get_broadcasts().size(), 1u);

  // A last access of exactly seven days ago downloads.
  m_web.answer("/app/" + m_updater.installation_id(), 200, feed_v2);
  EXPECT_TRUE(refresh(Glib::DateTime::create_now_local().add_days(-7)));
  // A recent last access with an old file downloads too.
  age_cache(8);
  EXPECT_TRUE(refresh(Glib::DateTime::create_now_local()));
  EXPECT_EQ(m_web.requests().size(), 2u);
}

TEST_F(Updater, FeedWhoseRootIsAnArrayLeavesNoMessages) {
  Glib::file_set_contents(cache(), R"([{"id":1}])");
  EXPECT_FALSE(refresh(Glib::DateTime::create_now_local()));
  EXPECT_TRUE(m_updater.get_timeline()->get_broadcasts().empty());
}

TEST(Timeline, DatesWithoutZoneAreUtcAndInvalidDatesAreNone) {
  auto timeline = SubscribeTimeline::parse(
      R"({"broadcasts":[{"id":4,"action":"dialog","start":"2026-03-04T05:06:07","arrive":"yesterday"}]})");
  ASSERT_TRUE(timeline);
  auto item = timeline->get_broadcasts().at(0);
  EXPECT_EQ(item->id, 4);
  EXPECT_EQ(item->action, "dialog");
  EXPECT_EQ(item->start.to_unix(), Glib::DateTime::create_utc(2026, 3, 4, 5, 6, 7).to_unix());
  EXPECT_FALSE(item->arrive);
  EXPECT_FALSE(SubscribeTimeline::parse("[]"));
  EXPECT_THROW(SubscribeTimeline::parse("{"), Glib::Error);
}

}  // namespace
}  // namespace orvandel::interface::business::subscribe_updater_test
