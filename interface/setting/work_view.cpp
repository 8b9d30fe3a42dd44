/*
 * Makes the saved state of a workspace page; the factory with names fills six texts and leaves the
 * other fields at their defaults.
 */
#include "interface/setting/work_view.hpp"

namespace orvandel::interface::setting {

// A default-built Glib::DateTime holds no time, so a new view starts with the present one.
WorkView::WorkView() : m_activated(Glib::DateTime::create_now_local()) {}

std::shared_ptr<WorkView> WorkView::create() { return std::make_shared<WorkView>(); }

std::shared_ptr<WorkView> WorkView::create_with_names(const std::string& icon, const std::string& title,
                                                      const std::string& database, const std::string& schema,
                                                      const std::string& object, const std::string& extend) {
  auto view = create();
  view->m_icon = icon;
  view->m_title = title;
  view->m_database = database;
  view->m_schema = schema;
  view->m_object = object;
  view->m_extend = extend;
  return view;
}

}  // namespace orvandel::interface::setting
