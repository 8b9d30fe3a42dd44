#pragma once

#include <memory>

#include <glibmm/object.h>

namespace orvandel::interface::setting {
class WorkView;
}

namespace orvandel::interface::panes {

// A work view record as an item of a GTK list model.
class WorkViewItem : public Glib::Object {
public:
  static Glib::RefPtr<WorkViewItem> create(std::shared_ptr<setting::WorkView> view) {
    return Glib::make_refptr_for_instance(new WorkViewItem(std::move(view)));
  }
  const std::shared_ptr<setting::WorkView>& get_view() const { return m_view; }

protected:
  explicit WorkViewItem(std::shared_ptr<setting::WorkView> view)
      : Glib::ObjectBase("OrvandelWorkViewItem"), m_view(std::move(view)) {}

private:
  std::shared_ptr<setting::WorkView> m_view;
};

}  // namespace orvandel::interface::panes
