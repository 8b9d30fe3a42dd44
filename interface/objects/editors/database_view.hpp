#pragma once

#include "interface/objects/editors/object_editor.hpp"

namespace Gtk {
class Notebook;
}

namespace orvandel::interface::objects {

// Adds the vendor's pages to a database editor ("MySQL": the general page). `kind` is not read.
class DatabaseFactory {
public:
  DatabaseFactory() = delete;
  static void build_pages(const ObjectEditor::AddPage& add, const std::string& vendor, const std::string& kind);
};

// The editor of one database: "object" holds its name (empty for a new one). The general page
// names the database, so a save asks nothing.
class DatabaseView : public ObjectEditor {
public:
  DatabaseView();

protected:
  MetaObjectPtr create_meta() const override;
  void build_pages(const std::string& provider) override;
  std::string load_error_format() const override;
  std::string save_error_format() const override;
  std::optional<NamePrompt> name_prompt() const override { return std::nullopt; }

private:
  explicit DatabaseView(const Glib::RefPtr<Gtk::Builder>& builder);
};

}  // namespace orvandel::interface::objects
