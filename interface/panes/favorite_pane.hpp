#pragma once

#include <functional>
#include <memory>

#include <giomm/liststore.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/filterlistmodel.h>
#include <gtkmm/listview.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/singleselection.h>

#include "interface/helpers/foreign_widget.hpp"
#include "interface/panes/work_view_item.hpp"

namespace orvandel::interface::setting {
class LayoutSetting;
}

namespace orvandel::interface::panes {

// The favourite and recently used pages of a workspace; activating one reopens it. The search
// entry filters both lists by title. Its own "favorite" actions open, delete and clear favourites.
class FavoritePane : public helpers::AdwBinBase {
public:
  // Reopens the page a work view records (the workspace's page factory).
  using Opener = std::function<void(const std::shared_ptr<setting::WorkView>& view)>;

  FavoritePane();
  ~FavoritePane() override;

  // Shows the lists of the workspace's layout; `open` reopens an activated entry.
  void initialize(std::shared_ptr<setting::LayoutSetting> layout, Opener open);
  // Shows the layout's recents and favourites as they are now.
  void refresh();
  // Reopens the page of a work view in the workspace.
  void open(const std::shared_ptr<setting::WorkView>& view);

  const Glib::RefPtr<Gtk::SingleSelection>& get_selection_favorites() const { return m_selection_favorites; }
  const Glib::RefPtr<Gtk::SingleSelection>& get_selection_recents() const { return m_selection_recents; }
  Gtk::SearchEntry& get_search() { return *m_search; }

private:
  Gtk::ListView* make_list(const Glib::RefPtr<Gtk::SingleSelection>& selection);
  std::shared_ptr<setting::WorkView> selected(const Glib::RefPtr<Gtk::SingleSelection>& selection) const;

  std::shared_ptr<setting::LayoutSetting> m_layout;
  Opener m_open;
  Gtk::SearchEntry* m_search = nullptr;
  Gtk::PopoverMenu* m_popover_favorites = nullptr;
  Gtk::ListView* m_listview_favorites = nullptr;
  Glib::RefPtr<Gio::ListStore<WorkViewItem>> m_favorites;
  Glib::RefPtr<Gio::ListStore<WorkViewItem>> m_recents;
  Glib::RefPtr<Gtk::FilterListModel> m_filter_model_favorites;
  Glib::RefPtr<Gtk::FilterListModel> m_filter_model_recents;
  Glib::RefPtr<Gtk::SingleSelection> m_selection_favorites;
  Glib::RefPtr<Gtk::SingleSelection> m_selection_recents;
  Glib::RefPtr<Gio::SimpleActionGroup> m_actions;
};

}  // namespace orvandel::interface::panes
