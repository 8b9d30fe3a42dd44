#pragma once

#include <string>

#include "interface/objects/pages/work_page.hpp"

namespace orvandel::interface::editor {
class CodeView;
}

namespace orvandel::interface::objects {

// An editor page that is one code editor, highlighted as the connection's SQL: the comment page,
// the trigger body and the read-only preview derive from it. An editable page marks itself
// changed on every change of the text.
class CodePage : public WorkPage {
public:
  void initialize_async(const Connection& conn, const std::string& database, const std::string& schema,
                        vossa::foundation::AsyncCallback<void> callback) override;

  editor::CodeView& get_editor() { return *m_editor; }
  std::string get_text() const;
  // Replaces the text without marking the page changed.
  void set_text(const std::string& text);

protected:
  explicit CodePage(bool editable);

private:
  editor::CodeView* m_editor;
  bool m_showing = false;
};

// The object's comment.
class CommentPage : public CodePage {
public:
  CommentPage();
  void load(const MetaObjectPtr& object) override;
  void save(const MetaObjectPtr& object) override;
};

// The DDL the editor builds, shown read-only; the editor fills it when the user switches to it.
class PreviewPage : public CodePage {
public:
  PreviewPage();
  void update(const std::string& text) { set_text(text); }
};

}  // namespace orvandel::interface::objects
