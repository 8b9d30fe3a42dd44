/*
 * Lists the objects found in the wizard's option map, one row each, with target name and transfer
 * mode. Nothing is read from a server: the rows are worked out from the keys and values of the map
 * alone, so a refresh is immediate. The page refreshes when it is initialized, when it is mapped
 * and when the wizard signals a change, and each time the grid gets a newly built model through
 * the sort model.
 */
#include "interface/storages/Transform/summary_page.hpp"

#include <set>

#include <glibmm/i18n.h>
#include <gtkmm/button.h>
#include <gtkmm/columnview.h>
#include <gtkmm/sortlistmodel.h>

#include "interface/helpers/owned_window.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/storages/Transform/options_dialog.hpp"
#include "interface/storages/Transform/transform_assistant.hpp"
#include "interface/widgets/table_rows.hpp"
#include "marnel/data/column_model.hpp"
#include "vossa/contracts/data/option_map.hpp"

namespace orvandel::interface::storages::transform {

using vossa::contracts::data::get_option;

SummaryPage::SummaryPage(TransformAssistant& wizard)
    : SummaryPage(wizard, helpers::create_builder("/app/gtk/Storages/Transform/summary.ui")) {}

SummaryPage::SummaryPage(TransformAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder)
    : BasePage(wizard),
      view_summary(helpers::get_widget<Gtk::ColumnView>(builder, "view_summary")),
      sort_model(helpers::get_object<Gtk::SortListModel>(builder, "sort_model")),
      m_transform(wizard) {
  m_title = _("Summary");
  append(helpers::get_widget<Gtk::Widget>(builder, "root"));
  // Sorting follows the sorter of the column view and happens in the sort model, so m_listing
  // keeps the order of the option map.
  sort_model->set_sorter(view_summary.get_sorter());
  helpers::get_widget<Gtk::Button>(builder, "button_save").signal_clicked().connect([this] { m_transform.save(); });
  helpers::get_widget<Gtk::Button>(builder, "button_save_as").signal_clicked().connect([this] {
    m_transform.save_prompt();
  });
  helpers::get_widget<Gtk::Button>(builder, "button_options")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &SummaryPage::button_options_clicked_handler));
  // Shown again after the objects changed, it lists them as they are now.
  signal_map().connect(sigc::mem_fun(*this, &SummaryPage::refresh));
  wizard.signal_changed().connect(sigc::mem_fun(*this, &SummaryPage::refresh));
}

void SummaryPage::initialize() {
  refresh();
  m_state = PageState::COMPLETED;
}

void SummaryPage::refresh() {
  m_listing = widgets::TableRows::create({"type", "source", "target", "mode"});
  const char* titles[] = {N_("Type"), N_("Source"), N_("Target"), N_("Mode")};
  for (std::size_t i = 0; i < m_listing->get_columns().size() && i < 4; ++i)
    m_listing->get_columns()[i]->set_title(std::string(_(titles[i])));
  const auto& options = m_wizard.get_options();
  std::set<std::pair<std::string, std::string>> listed;
  for (const auto& [key, value] : options) {
    if (key.find("OPTION|") != std::string::npos) continue;
    const auto first = key.find('|');
    const auto last = key.rfind('|');
    if (first == std::string::npos || last == first) continue;
    const std::string kind = key.substr(0, first);
    // The name is what lies between the first and the last bar, so it may hold bars itself. In
    // "TABLE|orders|MODE" the bars are at 5 and 12, which gives the 6 characters from position 6:
    // "orders".
    const std::string name = key.substr(first + 1, last - first - 1);
    // Schemas and databases are where the objects lie, not objects of their own.
    if (kind == "DATABASE" || kind == "SCHEMA") continue;
    const std::string prefix = kind + "|" + name + "|";
    // An object has several keys (MODE, NAME, FIELDS, RECORDS) but gets one row, and only when its
    // MODE is present.
    if (!options.count(prefix + "MODE") || !listed.emplace(kind, name).second) continue;
    std::string target = get_option(options, prefix + "NAME");
    if (target.empty()) target = name;
    std::string mode = _("Automatic");
    if (get_option(options, prefix + "MODE") == "true") {
      std::string fields = get_option(options, prefix + "FIELDS", "ALL");
      std::string records = get_option(options, prefix + "RECORDS", "ALL");
      mode = Glib::ustring::compose(_("Advanced(%1, %2)"), fields == "ALL" ? _("All fields") : fields,
                                    records == "ALL" || records.empty() ? _("All rows") : records);
    } else {
      // Outside the Advanced mode a NAME left in the options does not count: the object is shown
      // under its own name.
      target = name;
    }
    widgets::TableRows::append(*m_listing, {kind, name, target, mode});
  }
  // The sort model is emptied while make_grid() works on the new listing, and gets the rows only
  // afterwards.
  sort_model->set_model({});
  make_grid(*m_listing);
  sort_model->set_model(m_listing);
}

void SummaryPage::button_options_clicked_handler() {
  helpers::present_owned(new OptionsDialog(m_transform), &m_transform);
}

}  // namespace orvandel::interface::storages::transform
