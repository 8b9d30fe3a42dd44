#include "vossa/supports/database/data_cache.hpp"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace data_cache_test {
namespace {

using orvandel::vossa::supports::database::DataCache;

TEST(DataCache, StoresReplacesAndMatchesKeysExactly) {
  auto cache = DataCache::create();
  EXPECT_EQ(cache->lookup("k"), std::nullopt);
  cache->append("k", "a");
  cache->append("k", "b");
  cache->append("", "empty key");
  EXPECT_EQ(cache->lookup("k"), "b");
  EXPECT_EQ(cache->lookup("K"), std::nullopt);
  EXPECT_EQ(cache->lookup(""), "empty key");
}

TEST(DataCache, ClearEmptiesButLeavesReturnedCopies) {
  auto cache = DataCache::create();
  cache->append("sql", "SELECT 1");
  auto kept = cache->lookup("sql");
  cache->clear();
  EXPECT_EQ(cache->lookup("sql"), std::nullopt);
  EXPECT_EQ(kept, "SELECT 1");
  cache->append("sql", "SELECT 2");
  EXPECT_EQ(cache->lookup("sql"), "SELECT 2");
}

TEST(DataCache, ServesManyThreadsAtOnce) {
  auto cache = DataCache::create();
  constexpr int threads = 4;
  constexpr int per_thread = 2000;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&cache, t] {
      for (int i = 0; i < per_thread; ++i) {
        std::string key = std::to_string(t) + ":" + std::to_string(i);
        cache->append(key, key);
        cache->append("shared", key);
        (void)cache->lookup("shared");
        if (i % 500 == 0) cache->lookup(key);
      }
    });
  }
  for (auto& worker : workers) worker.join();
  for (int t = 0; t < threads; ++t)
    for (int i = 0; i < per_thread; ++i) {
      std::string key = std::to_string(t) + ":" + std::to_string(i);
      ASSERT_EQ(cache->lookup(key), key);
    }
  EXPECT_TRUE(cache->lookup("shared").has_value());
}

}  // namespace
}  // namespace data_cache_test
