#include <cstring>
#include <string>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

namespace orvandel::interface::widgets::button_names_test {
namespace {

// A button declared in a .ui file, as far as its name goes.
struct Declared {
  std::string id;
  bool button = false;
  bool icon = false;
  // A label, tooltip or accessible label of its own, or a label inside it.
  bool named = false;
  std::string property;
};

struct Scan {
  std::string file;
  std::vector<Declared> open;
  std::vector<std::string> unnamed;
};

bool is_button_class(const char* name) {
  for (const char* kind : {"GtkButton", "GtkToggleButton", "GtkMenuButton", "AdwSplitButton"})
    if (std::strcmp(name, kind) == 0) return true;
  return false;
}

const char* attribute(const char** names, const char** values, const char* wanted) {
  for (int i = 0; names[i]; ++i)
    if (std::strcmp(names[i], wanted) == 0) return values[i];
  return nullptr;
}

void start_element(GMarkupParseContext*, const char* element, const char** names, const char** values, gpointer data,
                   GError**) {
  auto& scan = *static_cast<Scan*>(data);
  if (std::strcmp(element, "object") == 0) {
    const char* type = attribute(names, values, "class");
    const char* id = attribute(names, values, "id");
    Declared object{id ? id : "", type && is_button_class(type), false, false, {}};
    // A label or an image inside a button is its content.
    for (auto it = scan.open.rbegin(); type && it != scan.open.rend(); ++it) {
      if (!it->button) continue;
      if (std::strcmp(type, "GtkLabel") == 0) it->named = true;
      if (std::strcmp(type, "GtkImage") == 0) it->icon = true;
      break;
    }
    scan.open.push_back(object);
  } else if (std::strcmp(element, "property") == 0 && !scan.open.empty()) {
    const char* name = attribute(names, values, "name");
    scan.open.back().property = name ? name : "";
  }
}

void text(GMarkupParseContext*, const char* content, gsize length, gpointer data, GError**) {
  auto& scan = *static_cast<Scan*>(data);
  if (scan.open.empty() || scan.open.back().property.empty() || length == 0) return;
  std::string property = scan.open.back().property;
  for (auto& c : property)
    if (c == '_') c = '-';
  // "label" is also the accessible label, inside <accessibility>.
  if (property == "label" || property == "tooltip-text" || property == "tooltip-markup") scan.open.back().named = true;
  if (property == "icon-name") scan.open.back().icon = true;
}

void end_element(GMarkupParseContext*, const char* element, gpointer data, GError**) {
  auto& scan = *static_cast<Scan*>(data);
  if (std::strcmp(element, "property") == 0 && !scan.open.empty()) scan.open.back().property.clear();
  if (std::strcmp(element, "object") != 0 || scan.open.empty()) return;
  const Declared object = scan.open.back();
  scan.open.pop_back();
  if (object.button && object.icon && !object.named) scan.unnamed.push_back(scan.file + " #" + object.id);
}

void scan_folder(const std::string& folder, Scan& scan) {
  GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
  if (!dir) return;
  while (const char* name = g_dir_read_name(dir)) {
    const std::string path = folder + "/" + name;
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
      scan_folder(path, scan);
      continue;
    }
    if (!g_str_has_suffix(name, ".ui")) continue;
    gchar* contents = nullptr;
    gsize length = 0;
    ASSERT_TRUE(g_file_get_contents(path.c_str(), &contents, &length, nullptr)) << path;
    scan.file = path.substr(path.find("/interface/resources/") + 1);
    GMarkupParser parser{start_element, end_element, text, nullptr, nullptr};
    GMarkupParseContext* context = g_markup_parse_context_new(&parser, GMarkupParseFlags(0), &scan, nullptr);
    GError* error = nullptr;
    EXPECT_TRUE(g_markup_parse_context_parse(context, contents, static_cast<gssize>(length), &error) &&
                g_markup_parse_context_end_parse(context, &error))
        << path << ": " << (error ? error->message : "");
    if (error) g_error_free(error);
    g_markup_parse_context_free(context);
    g_free(contents);
  }
  g_dir_close(dir);
}

// A button that the program's .ui files give an icon and no text says what it does in a tooltip,
// which also becomes its accessible name: otherwise a screen reader reads it by its type.
TEST(ButtonNames, EveryIconButtonOfTheUiFilesSaysWhatItDoes) {
  Scan scan;
  scan_folder(std::string(ORVANDEL_SOURCE_DIR) + "/interface/resources", scan);
  std::string list;
  for (const auto& button : scan.unnamed) list += "\n  " + button;
  EXPECT_TRUE(scan.unnamed.empty()) << scan.unnamed.size() << " icon buttons without a name:" << list;
}

}  // namespace
}  // namespace orvandel::interface::widgets::button_names_test
