#pragma once

#include <memory>
#include <string>
#include <vector>

#include <adwaita.h>

#include <gtkmm/box.h>
#include <gtkmm/flowbox.h>

namespace orvandel::interface::business {
class Showcase;
}

namespace orvandel::interface::workbench {

class Workbench;

// The home page: the supported databases and the messages of the feed that suit the user's
// languages, newest first, each with a "View detail" button.
class HomeView : public Gtk::Box {
public:
  using Messages = std::vector<std::shared_ptr<business::Showcase>>;

  explicit HomeView(Workbench& window);
  ~HomeView() override;

  void initialize() { update_message_box(); }
  // Rebuilds the message rows from the update service's feed as it is now.
  void update_message_box();
  Gtk::Widget& get_header() { return *m_header; }
  // The rows shown, in order.
  const std::vector<GtkWidget*>& get_message_rows() const { return m_rows; }

  // The messages to show for these language names: sorted newest first in place, those whose
  // locale begins one of the names; when none does, those whose locale is "en".
  static Messages select_messages(Messages& broadcasts, const std::vector<std::string>& languages);
  // What "View detail" does with one message: asks, then opens an https target and reports.
  void view_message(const std::shared_ptr<business::Showcase>& item);

private:
  GtkWidget* build_message_widget(const std::shared_ptr<business::Showcase>& item);

  Workbench& m_window;
  Gtk::Widget* m_header = nullptr;
  Gtk::FlowBox* m_flow_box_database = nullptr;
  AdwPreferencesGroup* m_prefer_group_message = nullptr;
  std::vector<GtkWidget*> m_rows;
};

}  // namespace orvandel::interface::workbench
