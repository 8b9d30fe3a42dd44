#pragma once

#include "interface/objects/editors/object_editor.hpp"
#include "interface/objects/pages/code_page.hpp"

namespace orvandel::interface::objects {

// The body of a trigger, in a code editor.
class TriggerDefinition : public CodePage {
public:
  TriggerDefinition();
  void load(const MetaObjectPtr& object) override;
  void save(const MetaObjectPtr& object) override;
};

// The editor of one trigger: "object" holds its name (empty for a new trigger, whose name the
// save asks for); its pages are the vendor's general page and the body.
class TriggerView : public ObjectEditor {
public:
  TriggerView();

protected:
  MetaObjectPtr create_meta() const override;
  void build_pages(const std::string& provider) override;
  std::string load_error_format() const override;
  std::string save_error_format() const override;
  std::optional<NamePrompt> name_prompt() const override;
  // A server without CREATE OR REPLACE TRIGGER drops the trigger before it makes it anew.
  std::vector<Undo> undo_plan() override;

private:
  explicit TriggerView(const Glib::RefPtr<Gtk::Builder>& builder);
};

}  // namespace orvandel::interface::objects
