#pragma once

#include "interface/objects/editors/object_editor.hpp"

namespace Gtk {
class ColumnView;
}

namespace orvandel::interface::objects {

class IIndexGeneral;

// The editor of one index: "object" holds its table and "extend" its name (empty for a new index,
// whose name the save asks for). Its general page's key-part grid is what the "index" actions edit.
class IndexView : public ObjectEditor {
public:
  IndexView();

  const std::string& get_name_string() const override { return get_extend(); }
  // The general page's key-part grid; null (with a critical message) when the first page is none.
  Gtk::ColumnView* get_columns();
  // The general page, or null while it is not made.
  IIndexGeneral* get_general();

protected:
  MetaObjectPtr create_meta() const override;
  void build_pages(const std::string& provider) override;
  std::string load_error_format() const override;
  std::string save_error_format() const override;
  std::optional<NamePrompt> name_prompt() const override;
  void take_names(const orvandel::model::meta::MetaObject& saved) override;
  void pages_ready() override;

private:
  explicit IndexView(const Glib::RefPtr<Gtk::Builder>& builder);
};

}  // namespace orvandel::interface::objects
