#pragma once

#include <string>

namespace orvandel::interface::contracts::ide {

// A page whose layout record keeps more than its coordinates: where its cursor stood and a text of
// its own (its bound file, its search keyword), handed back when the layout reopens it. A page that
// runs SQL from an editor and is not one of these keeps its editor's cursor.
class IKeepsPlace {
public:
  struct Place {
    bool has_cursor = false;
    int row = 0;
    int column = 0;
    bool has_extend = false;
    std::string extend;
  };

  virtual ~IKeepsPlace() = default;

  virtual Place get_place() = 0;
  // Called once the reopened page has its content (a restored backup included); what the page still
  // loads takes the place when it is in.
  virtual void set_place(const Place& place) = 0;
};

}  // namespace orvandel::interface::contracts::ide
