#pragma once

#include <string>

#include <glibmm/datetime.h>

namespace orvandel::interface::business {

// One message of the home-page feed.
class Showcase {
public:
  Showcase();

  int id = 0;
  // "hyperlink" opens `target`; "dialog" shows `title` and `content` in a question.
  std::string action = "hyperlink";
  std::string locale;
  std::string title;
  std::string tooltip;
  Glib::DateTime start;
  Glib::DateTime arrive;
  std::string content;
  std::string target;
};

}  // namespace orvandel::interface::business
