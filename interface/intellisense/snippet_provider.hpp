#pragma once

#include <string>

#include "interface/intellisense/completion_provider.hpp"
#include "interface/intellisense/snippet_setting.hpp"

namespace orvandel::interface::intellisense {

// Offers the snippets of the set that applies to the connection; accepting one replaces the typed
// trigger with the snippet's text, its placeholders as tab stops.
class SnippetProvider : public CompletionProvider {
public:
  static constexpr std::size_t LIMIT = 65535;

  // The set of the connection, else of the provider name, else "GLOBAL"; none: nothing offered.
  void initialize(const std::string& uuid_conn, const std::string& provider);
  void set_snippets(Glib::RefPtr<SnippetSetting::Model> snippets) { m_snippets = std::move(snippets); }

  std::string get_title() const override;
  // Above the names while a snippet is named by the word typed in full: the popup then highlights
  // that snippet first, and Enter takes it.
  int get_priority(GtkSourceCompletionContext* context) const override;
  GListModel* populate(GtkSourceCompletionContext* context) override;
  // The popup keeps the order of its providers from when it opened and narrows it while the user
  // types on: when the word comes to name a snippet or stops naming one, the popup opens anew, so
  // that the snippet comes first or gives way.
  void refilter(GtkSourceCompletionContext* context, GListModel* model) override;
  void fill_for(GtkSourceCompletionContext* context, const std::string& context_word) override;
  void activate(GtkSourceCompletionContext* context, GtkSourceCompletionProposal* proposal) override;

  // Whether a snippet's trigger is `word`, in any letter case.
  bool names_snippet(const std::string& word) const;
  // Fills the store with the snippets whose trigger starts with the last dotted part of `word`.
  void fill(const std::string& word);
  // While set, an empty word offers nothing: completion was requested by typing a delimiter, not
  // asked for, and Return must then start a new line.
  void set_quiet_empty(bool quiet) { m_quiet_empty = quiet; }

private:
  bool m_quiet_empty = false;
  // Whether a snippet was named by the typed word when the popup last opened.
  bool m_named = false;
  Glib::RefPtr<SnippetSetting::Model> m_snippets;
};

}  // namespace orvandel::interface::intellisense
