/*
 * Turns the grid settings into CSS text and installs it as a style provider for the whole display.
 * Binding the settings connects apply to their change signal and runs it once; apply then has the
 * sheet built, with the font split into family and size, and swaps it for the one installed
 * before.
 */
#include "interface/datagrid/data_grid_style.hpp"

#include <gdkmm/display.h>
#include <glibmm/regex.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "interface/setting/data_grid_setting.hpp"
#include "interface/setting/user_setting.hpp"

namespace orvandel::interface::datagrid {

DataGridStyle& DataGridStyle::get_default() {
  // Made on first use and never deleted, so the provider and the signal connection last as long as
  // the process.
  static DataGridStyle* style = new DataGridStyle();
  return *style;
}

void DataGridStyle::initialize(const std::shared_ptr<setting::UserSetting>& setting) {
  // The first setting that is not null stays bound for good. A null one leaves the style unbound,
  // so a later call can still bind it.
  if (m_setting || !setting) return;
  m_setting = setting;
  m_changed = m_setting->signal_changed().connect([this] { apply(); });
  apply();
}

std::pair<std::string, std::string> DataGridStyle::parse_font(const std::string& text) {
  // The name group is greedy and gives back characters until a space and the digits fit: "Cascadia
  // Mono 11" splits into "Cascadia Mono" and "11". A single word has no space after it, does not
  // match, and gets the default pair.
  static const auto regex =
      Glib::Regex::create("(?<name>[\\w\\s]+)\\s+(?<size>\\d+)?",
                          Glib::Regex::CompileFlags::CASELESS | Glib::Regex::CompileFlags::MULTILINE);
  Glib::MatchInfo info;
  const Glib::ustring subject(text);
  if (!regex->match(subject, info)) return {"monospace", "10"};
  std::string size = info.fetch_named("size");
  // A family without a size would give a declaration CSS rejects.
  if (size.empty()) size = "10";
  return {info.fetch_named("name"), size};
}

std::string DataGridStyle::build(const setting::DataGridSetting& setting) {
  const auto [family, size] = parse_font(setting.get_font_with_size());
  std::string css = "\r\n.datagrid-current {\r\n  background-color: " + setting.get_color_current() + ";\r\n}\r\n";
  const std::pair<const char*, std::string> backgrounds[] = {{"light", setting.get_color_bg_light()},
                                                             {"dark", setting.get_color_bg_dark()},
                                                             {"dirty", setting.get_color_bg_dirty()}};
  for (const auto& [name, color] : backgrounds)
    css += std::string("\r\n.datagrid-") + name + " {\r\n  background-color: " + color + ";\r\n}\r\n";
  const std::pair<const char*, std::string> values[] = {
      {"binary", setting.get_color_binary()},     {"compute", setting.get_color_compute()},
      {"datetime", setting.get_color_datetime()}, {"float", setting.get_color_float()},
      {"integer", setting.get_color_integer()},   {"spatial", setting.get_color_spatial()},
      {"string", setting.get_color_text()},       {"dbnull", setting.get_color_dbnull()},
      {"others", setting.get_color_others()}};
  for (const auto& [name, color] : values)
    css += std::string("\r\n.datagrid-") + name + " {\r\n  color: " + color + ";\r\n  font-family: " + family +
           ";\r\n  font-size: " + size + "pt;\r\n  font-weight: normal;\r\n}\r\n";
  // A cell that refused what was put into it, and the bar under the rows that says why.
  css += "\r\n.datagrid-refused {\r\n  box-shadow: inset 0 0 0 2px @error_color;\r\n}\r\n";
  // The names with @ are colours looked up in the theme, so this rule and the one above follow the
  // theme and not the settings.
  css +=
      "\r\n.datagrid-notice {\r\n  background-color: alpha(@warning_color, 0.2);\r\n  border-top: 1px solid "
      "alpha(@warning_color, 0.6);\r\n  padding: 4px 6px;\r\n}\r\n";
  return css;
}

void DataGridStyle::apply() {
  auto display = Gdk::Display::get_default();
  // With no display, settings or grid section the method stops before the removal, so a sheet
  // already installed stays.
  if (!display || !m_setting || !m_setting->get_datagrid()) return;
  // The old provider has to go first, or each change of the settings would leave one more sheet on
  // the display.
  if (m_provider) Gtk::StyleContext::remove_provider_for_display(display, m_provider);
  m_provider = Gtk::CssProvider::create();
  m_provider->load_from_data(build(*m_setting->get_datagrid()));
  Gtk::StyleContext::add_provider_for_display(display, m_provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace orvandel::interface::datagrid
