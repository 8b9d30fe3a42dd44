#pragma once

#include <memory>
#include <string>

#include <giomm/liststore.h>

#include "interface/intellisense/code_unit.hpp"

namespace orvandel::interface::intellisense {

// One snippet set: the file snippets.json of a folder, read into a list model that everyone who
// uses the set shares. Changes reach the file only when the set is saved.
class SnippetSetting {
public:
  using Model = Gio::ListStore<CodeUnit>;

  // Writes the built-in set into the folder when it holds no snippets.json yet.
  static std::shared_ptr<SnippetSetting> create(const std::string& directory);
  explicit SnippetSetting(const std::string& directory);

  // Appends the file's snippets to the model (a non-empty path replaces the stored one); false when
  // the file is missing or does not parse (a GLib warning says why).
  bool load(const std::string& path = {});
  // Writes every snippet of the model, two-space indent; false with a GLib warning on failure.
  bool save();

  Glib::RefPtr<Model> get_model() const { return m_model; }
  const std::string& get_path() const { return m_path; }

private:
  Glib::RefPtr<Model> m_model;
  std::string m_path;
};

}  // namespace orvandel::interface::intellisense
