#pragma once

#include <memory>
#include <string>

#include <glibmm/datetime.h>

namespace orvandel::interface::setting {

// The saved state of one page of a workspace: what it shows, where its cursor was and whether it
// had unsaved content.
class WorkView {
public:
  WorkView();
  static std::shared_ptr<WorkView> create();
  // `view` stays empty: the caller names the kind of page.
  static std::shared_ptr<WorkView> create_with_names(const std::string& icon, const std::string& title,
                                                     const std::string& database, const std::string& schema,
                                                     const std::string& object, const std::string& extend);

#define ORVANDEL_WORK_VIEW_FIELD(T, name)          \
  const T& get_##name() const { return m_##name; } \
  void set_##name(const T& value) { m_##name = value; }

  ORVANDEL_WORK_VIEW_FIELD(std::string, view)
  ORVANDEL_WORK_VIEW_FIELD(std::string, icon)
  ORVANDEL_WORK_VIEW_FIELD(std::string, title)
  ORVANDEL_WORK_VIEW_FIELD(std::string, database)
  ORVANDEL_WORK_VIEW_FIELD(std::string, schema)
  ORVANDEL_WORK_VIEW_FIELD(std::string, object)
  ORVANDEL_WORK_VIEW_FIELD(std::string, extend)
  ORVANDEL_WORK_VIEW_FIELD(std::string, cached)
  ORVANDEL_WORK_VIEW_FIELD(int, page)
  ORVANDEL_WORK_VIEW_FIELD(int, row)
  ORVANDEL_WORK_VIEW_FIELD(int, column)
  ORVANDEL_WORK_VIEW_FIELD(bool, dirty)
  ORVANDEL_WORK_VIEW_FIELD(Glib::DateTime, activated)
#undef ORVANDEL_WORK_VIEW_FIELD

private:
  std::string m_view, m_icon, m_title, m_database, m_schema, m_object, m_extend, m_cached;
  int m_page = 0;
  int m_row = 0;
  int m_column = 0;
  bool m_dirty = false;
  Glib::DateTime m_activated;
};

}  // namespace orvandel::interface::setting
