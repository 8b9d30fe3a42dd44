#pragma once

#include <string>

#include <gtkmm/label.h>

#include "interface/storages/base_page.hpp"

namespace orvandel::interface::storages {

// The last page of a wizard: the run's SUMMARY, shown as it was written (names and messages are
// never read as markup).
class SummaryPage : public BasePage {
public:
  // `first_text` stands in the label until the page is shown.
  SummaryPage(Assistant& wizard, const std::string& first_text);

  void initialize() override;

  Gtk::Label label;
};

}  // namespace orvandel::interface::storages
