#pragma once

#include <memory>

namespace orvandel::model::meta {
class MetaObject;
}

namespace orvandel::interface::editor {
class CodeView;
}

namespace orvandel::interface::objects {

// A routine definition page that can hand over test values for the routine's parameters.
class IMockable {
public:
  virtual ~IMockable() = default;
  // Saves as the page's save does, every parameter entry followed by " => " and its test value.
  virtual void save_with_value(const std::shared_ptr<orvandel::model::meta::MetaObject>& routine) = 0;
  // The routine body's editor.
  virtual editor::CodeView& get_editor() = 0;
};

}  // namespace orvandel::interface::objects
