/*
 * Keeps texts by key in a map, with each operation on it under one lock.
 */
#include "vossa/supports/database/data_cache.hpp"

namespace orvandel::vossa::supports::database {

const model::core::ClassInfo& DataCache::class_info() {
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<DataCache>("OrvandelVossaSupportsDatabaseDataCache").build();
  return info;
}

std::shared_ptr<DataCache> DataCache::create() { return std::make_shared<DataCache>(); }

void DataCache::append(const std::string& key, const std::string& value) {
  std::lock_guard guard(m_lock);
  // A key already present has its text replaced.
  m_values.insert_or_assign(key, value);
}

std::optional<std::string> DataCache::lookup(const std::string& key) const {
  std::lock_guard guard(m_lock);
  auto found = m_values.find(key);
  if (found == m_values.end()) return std::nullopt;
  // The text is copied out while the lock is held, so a later append or clear cannot change what
  // the caller got.
  return found->second;
}

void DataCache::clear() {
  std::lock_guard guard(m_lock);
  m_values.clear();
}

}  // namespace orvandel::vossa::supports::database
