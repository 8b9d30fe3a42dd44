#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interface/setting/setting_file.hpp"

namespace orvandel::interface::setting {

class WorkView;

// What a workspace reopens: its open pages, favourite pages and recent pages, and the database it
// worked in, kept in the connection's layout.json.
class LayoutSetting {
public:
  using Views = std::vector<std::shared_ptr<WorkView>>;

  LayoutSetting() = default;
  static std::shared_ptr<LayoutSetting> create();

  void initialize(int favorite_limit, int recent_limit);
  // Reads the file; a read or parse failure throws unchanged and changes nothing. A root that is
  // not an object changes nothing and reports nothing. The path is remembered only on success.
  void load(const std::string& path);
  // Writes to the path of the last successful load; nothing when there is none.
  void save();
  // Writes to `path`; the remembered path is unchanged.
  void save_as(const std::string& path);
  std::string to_text() const;

  // Adds to the open views and the recents (newest first, trimmed by one at most).
  void open(const std::shared_ptr<WorkView>& view);
  void close(const std::shared_ptr<WorkView>& view);
  bool is_full() const;
  void favor(const std::shared_ptr<WorkView>& view);
  void unfavor(const std::shared_ptr<WorkView>& view);
  void clear();

  Views& get_views() { return m_views; }
  Views& get_favorites() { return m_favorites; }
  Views& get_recents() { return m_recents; }
  void set_views(Views views) { m_views = std::move(views); }
  void set_favorites(Views views) { m_favorites = std::move(views); }
  void set_recents(Views views) { m_recents = std::move(views); }
  // The database the workspace worked in when it closed (empty: none named).
  const std::string& get_database() const { return m_database; }
  void set_database(const std::string& database) { m_database = database; }

  // The path of the last successful load, or empty.
  const std::string& get_path() const { return m_path; }
  // The file of the last load, whether it succeeded or not.
  const SettingFile& get_file() const { return m_file; }

private:
  SettingFile m_file;
  std::string m_path;
  int m_recent_limit = 6;
  int m_favorite_limit = 6;
  Views m_views;
  Views m_favorites;
  Views m_recents;
  std::string m_database;
};

}  // namespace orvandel::interface::setting
