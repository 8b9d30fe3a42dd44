#pragma once

#include <memory>
#include <string>

#include <gtk/gtk.h>

#include "interface/editor/icode_completion.hpp"

typedef struct _GtkSourceView GtkSourceView;
typedef struct _OrvandelProposal OrvandelProposal;

namespace orvandel::interface::intellisense {

class CallTip;
class DatabaseProvider;
class IntelliSenseContext;
class ReferenceProvider;
class SnippetProvider;

// SQL assistance on one code editor's source view: the database and snippet completion providers,
// the call tip, hover help, and a key handler that asks for completion while the user types and
// opens or updates the call tip on "(" and ",". The editor owns it, initializes it with its
// connection and enables it while the text is editable and autocompletion is on.
class IntelliSenseCompletion : public editor::ICodeCompletion {
public:
  explicit IntelliSenseCompletion(GtkSourceView* view);
  ~IntelliSenseCompletion() override;
  IntelliSenseCompletion(const IntelliSenseCompletion&) = delete;
  IntelliSenseCompletion& operator=(const IntelliSenseCompletion&) = delete;

  void initialize(const std::string& uuid_conn, const std::string& provider) override;
  // Registers the providers and the handlers; a second enable changes nothing.
  void enable() override;
  void disable() override;
  bool is_enabled() const { return m_enabled; }
  void hide() override;

  // The key handler: true when it handled the key itself.
  bool key_press_event_handler(guint keyval, GdkModifierType state);
  // Sees Enter before the popup does: when the popup's first row, still highlighted, is the word
  // typed in full, the popup goes so that Enter ends the line. Always leaves the key to the others.
  bool enter_press_event_handler(guint keyval, GdkModifierType state);
  // The proposal the popup highlights (null when none shows) and whether it is still its first row.
  struct Highlight {
    OrvandelProposal* proposal = nullptr;
    bool first = false;
  };
  Highlight highlighted() const;
  void focus_out_event_handler();

  GtkSourceView* get_view() const { return m_view; }
  GtkEventController* get_key_controller() const { return m_key; }
  GtkEventController* get_enter_controller() const { return m_enter; }
  const std::string& get_uuid() const { return m_uuid; }
  DatabaseProvider& get_database_provider() const { return *m_database; }
  SnippetProvider& get_snippet_provider() const { return *m_snippet; }
  ReferenceProvider& get_reference_provider() const { return *m_reference; }
  CallTip& get_call_tip() const { return *m_call_tip; }
  IntelliSenseContext& get_context() const { return *m_context; }

private:
  void insert_text(const std::string& text, bool replace_selection);
  void request_completion();
  // Puts the Enter handler on the view's current parent.
  void follow_parent();

  GtkSourceView* m_view;
  std::string m_uuid;
  std::unique_ptr<DatabaseProvider> m_database;
  std::unique_ptr<ReferenceProvider> m_reference;
  std::unique_ptr<SnippetProvider> m_snippet;
  std::unique_ptr<CallTip> m_call_tip;
  std::unique_ptr<IntelliSenseContext> m_context;
  GtkEventController* m_key = nullptr;
  GtkEventController* m_focus = nullptr;
  // On the view's parent: the popup's own key handler on the view runs before any other handler
  // there, and takes Enter for its selected proposal.
  GtkEventController* m_enter = nullptr;
  GtkWidget* m_enter_host = nullptr;
  gulong m_key_handler = 0;
  gulong m_focus_handler = 0;
  gulong m_enter_handler = 0;
  gulong m_parent_handler = 0;
  bool m_enabled = false;
};

}  // namespace orvandel::interface::intellisense
