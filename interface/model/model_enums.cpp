/*
 * Small operations on the model's value types, and tables that turn stored enumeration numbers
 * into nicks or translated names. Numbers outside a table get a fallback instead of being used as
 * an index.
 */
#include "interface/model/model_enums.hpp"

#include <algorithm>
#include <cstring>

#include <glib.h>
#include <glibmm/i18n.h>

namespace orvandel::interface::model {

std::string LinePoint::to_string() const {
  char text[G_ASCII_DTOSTR_BUF_SIZE * 2 + 2];
  // Exact halves go to the even neighbour under the default rounding: (2.5, 3.5) gives "2,4".
  g_snprintf(text, sizeof text, "%.0f,%.0f", x, y);
  return text;
}

bool NodeBounds::overlaps(const NodeBounds& other) const {
  // Assumes sizes that are not negative. With x 0 and width 10 against x 10, the test 10 <= 10
  // still holds, so they touch.
  return x <= other.x + other.width && other.x <= x + width && y <= other.y + other.height && other.y <= y + height;
}

void NodeInfo::init(double px, double py, const unsigned char (&bytes)[16]) {
  x = px;
  y = py;
  std::memcpy(c, bytes, sizeof c);
}

void EntityColumn::init(const std::string& name, const std::string& type) {
  column_name = name;
  data_type = type;
  third.clear();
  fourth.clear();
  flag = 0;
}

std::string node_kind_to_string(NodeKind kind) {
  // Indexed by the NodeKind number, so the order must follow the enumeration: 7 is "text", 18 is
  // "mobile".
  static const char* const nicks[] = {"unknown", "table",   "view",       "relation", "note",  "image",
                                      "layer",   "text",    "horizontal", "vertical", "curve", "rectangle",
                                      "ellipse", "user",    "database",   "server",   "cloud", "desktop",
                                      "mobile",  "trigger", "bubble"};
  const int value = static_cast<int>(kind);
  if (value < 0 || value >= static_cast<int>(std::size(nicks))) return "unknown";
  return nicks[value];
}

std::string get_enum_notation_name(int value) {
  switch (value) {
    case 0: return _("Crow's Foot");
    case 1: return _("IDEF1X");
    case 2: return _("UML");
    default: return "";
  }
}

std::string get_enum_arrow_name(int value) {
  static const char* const names[] = {
      N_("Open"),
      N_("Solid"),
      N_("Solid filled with color"),
      N_("Diamond"),
      N_("Diamond filled with color"),
      N_("Oval"),
      N_("Oval filled with color"),
      N_("Minimum zero, maximum one"),
      N_("Minimum one, maximum one"),
      N_("Minimum zero, maximum many"),
      N_("Minimum one, maximum many"),
  };
  if (value < 0 || value >= static_cast<int>(std::size(names))) return "";
  // The table keeps untranslated strings; translation happens on each call.
  return _(names[value]);
}

}  // namespace orvandel::interface::model
