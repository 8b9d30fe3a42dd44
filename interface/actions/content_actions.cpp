#include "interface/actions/content_actions.hpp"

#include <glibmm/i18n.h>

#include "interface/datagrid/data_grid_view.hpp"
#include "interface/objects/content/content_view.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::actions {

using vossa::foundation::LoggingService;

ContentActions::ContentActions(objects::ContentView* view) : m_view(view) {
  m_per_page = true;
  m_name = "content";
  m_title = _("Content view");
  m_description = _("Content view actions");
  // The data browser does its own filtering, ordering, copying and paging: these names are kept
  // for the accelerator file and do nothing to it.
  for (const char* name :
       {"listbox-where-delete", "listbox-where-delete-all", "listbox-order-delete", "listbox-order-delete-all"})
    add(name, [] {});
  add("data_copy_as_update", [] { LoggingService::debug(nullptr, "Content: copy data as update sql menu clicked."); });
  add("data_copy_with_columns",
      [] { LoggingService::debug(nullptr, "Content: copy data with column title menu clicked."); });
  add("data_paste", [] { LoggingService::debug(nullptr, "Content: paste data menu clicked."); });
  add("data_page_first",
      [this] { LoggingService::debug(nullptr, "action_data_page_first clicked: %s", m_view->get_object().c_str()); });
  add("data_page_previous", [] { LoggingService::debug(nullptr, "action_data_page_previous clicked."); });
  add("data_page_number", [] { LoggingService::debug(nullptr, "action_data_page_number clicked."); });
  add("data_page_next", [] { LoggingService::debug(nullptr, "action_data_page_next clicked."); });
  add("data_page_last", [] { LoggingService::debug(nullptr, "action_data_page_last clicked."); });
  add("refresh", [this] {
    if (auto* grid = m_view->get_datagrid()) grid->page_refresh();
  });
  m_default_accels["refresh"] = {"F5"};
  // As the grid's Save button: the pending rows, and the cell being edited.
  add("save", [this] { m_view->save_async({}); });
  // The page is marked modified while the grid holds edits to send, and only then.
  follow_modified(view);
  if (!view) return;
  // Another read asked for during one would only wait behind it on the page's one worker.
  follow(view->signal_reading().connect([this](bool reading) { set_enabled("refresh", !reading); }));
  set_enabled("refresh", !view->get_reading());
}

}  // namespace orvandel::interface::actions
