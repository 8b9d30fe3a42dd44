/*
 * Offers the snippets of one set as completion proposals and inserts the accepted one. The
 * initialize method picks a shared list model, fill turns its matching entries into proposals in
 * the inherited store, and each proposal carries its snippet as object data, which activate reads
 * back to build tab stops. Both populate and refilter use m_named, so that a change in whether the
 * typed word names a snippet can reopen a visible popup. Without a set the store stays empty.
 */
#include "interface/intellisense/snippet_provider.hpp"

#include <algorithm>
#include <vector>

#include <glibmm/i18n.h>
#include <glibmm/markup.h>
#include <gtksourceview/gtksource.h>

#include "interface/helpers/signal_guard.hpp"
#include "interface/intellisense/data_host_manager.hpp"
#include "interface/intellisense/proposal.hpp"

namespace orvandel::interface::intellisense {

void SnippetProvider::initialize(const std::string& uuid_conn, const std::string& provider) {
  // An empty argument returns before any lookup, so the set chosen earlier stays in place.
  g_return_if_fail(!uuid_conn.empty());
  g_return_if_fail(!provider.empty());
  auto& registry = DataHostManager::get_singleton();
  m_snippets = registry.get_snippets(uuid_conn);
  if (!m_snippets) m_snippets = registry.get_snippets(provider);
  if (!m_snippets) m_snippets = registry.get_snippets("GLOBAL");
}

std::string SnippetProvider::get_title() const { return _("User's code snippet"); }

int SnippetProvider::get_priority(GtkSourceCompletionContext* context) const {
  // The word is read anew on each call, so the answer can change while the user types; refilter
  // watches for that change.
  const int priority = CompletionProvider::get_priority(context);
  return names_snippet(typed_word(context)) ? priority + 1 : priority;
}

bool SnippetProvider::names_snippet(const std::string& word) const {
  // An empty word is refused first, so that a snippet with an empty trigger cannot count as named.
  if (!m_snippets || word.empty()) return false;
  for (guint i = 0; i < m_snippets->get_n_items(); ++i)
    if (auto unit = m_snippets->get_item(i); unit && same_word(unit->get_trigger(), word)) return true;
  return false;
}

void SnippetProvider::fill(const std::string& word) {
  g_list_store_remove_all(m_store);
  if (!m_snippets) return;
  std::string clean = word;
  // Quoting is dropped before the split at the last dot: `shop`.SEL becomes shop.sel and gives the
  // key "sel". A word that ends in a dot, or an empty one, gives an empty key, which every trigger
  // starts with.
  std::erase_if(clean, [](char c) { return c == '`' || c == '\'' || c == '"'; });
  const Glib::ustring lower = Glib::ustring(clean).lowercase();
  const auto dot = lower.rfind('.');
  const std::string key = dot == Glib::ustring::npos ? lower.raw() : lower.substr(dot + 1).raw();
  std::vector<gpointer> proposals;
  for (guint i = 0; i < m_snippets->get_n_items() && proposals.size() < LIMIT; ++i) {
    auto unit = m_snippets->get_item(i);
    if (!unit) continue;
    // With position 0, rfind can match only at the very start, so this is a prefix test that does
    // not search the rest of the trigger.
    if (Glib::ustring(unit->get_trigger()).lowercase().raw().rfind(key, 0) != 0) continue;
    // Text and description are escaped so that a less-than sign in SQL is not read as markup; the
    // last argument is the same text unescaped.
    proposals.push_back(Proposal::create("orvandel-pane-snippet", unit->get_database(), unit->get_trigger(),
                                         kind_label(unit->get_category()), Glib::Markup::escape_text(unit->get_text()),
                                         Glib::Markup::escape_text(unit->get_description()), unit->get_text()));
    // The proposal holds its own reference to the snippet, so activate can still read it after the
    // snippet has left the model. The key must match the one activate asks for.
    g_object_set_data_full(G_OBJECT(proposals.back()), "snippet", g_object_ref(unit->gobj()), g_object_unref);
  }
  // One splice announces the whole batch as a single change instead of one change for each row.
  g_list_store_splice(m_store, 0, 0, proposals.data(), static_cast<guint>(proposals.size()));
  // The store now has its own references, so the ones from creation are given up.
  for (gpointer proposal : proposals) g_object_unref(proposal);
}

GListModel* SnippetProvider::populate(GtkSourceCompletionContext* context) {
  g_return_val_if_fail(context != nullptr, nullptr);
  remember_context(context);
  // Recorded before the early return, so that refilter compares with the word this opening saw.
  m_named = names_snippet(typed_word(context));
  if (!m_snippets) {
    g_list_store_remove_all(m_store);
    // The added reference belongs to the caller; m_store keeps its own.
    return G_LIST_MODEL(g_object_ref(m_store));
  }
  return CompletionProvider::populate(context);
}

void SnippetProvider::refilter(GtkSourceCompletionContext* context, GListModel* model) {
  CompletionProvider::refilter(context, model);
  const bool named = names_snippet(typed_word(context));
  // Only a change of the answer matters. With the single trigger "sel", going from "se" to "sel"
  // or from "sel" to "sele" goes on, while "s" to "se" returns here.
  if (named == m_named) return;
  m_named = named;
  GtkSourceView* view = gtk_source_completion_context_get_view(context);
  if (!view) return;
  // Not from inside the engine's own narrowing.
  auto* weak = new GWeakRef;
  // The view may be destroyed before the idle call runs; the weak reference then yields null. It
  // lives on the heap because its address must stay fixed until the source is destroyed.
  g_weak_ref_init(weak, view);
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE, helpers::SignalGuard::callback([](gpointer data) -> gboolean {
        if (gpointer target = g_weak_ref_get(static_cast<GWeakRef*>(data))) {
          // Unless the popup went meanwhile.
          bool shown = false;
          // The popup is sought among the view's direct children, and the first visible popover
          // ends the search.
          for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(target)); child && !shown;
               child = gtk_widget_get_next_sibling(child))
            shown = GTK_IS_POPOVER(child) && gtk_widget_get_visible(child);
          if (shown) {
            // Blocking drops the open context, so that showing makes one in the new order.
            GtkSourceCompletion* completion = gtk_source_view_get_completion(GTK_SOURCE_VIEW(target));
            gtk_source_completion_block_interactive(completion);
            // Each block needs its unblock, or interactive completion would stay off for this
            // view.
            gtk_source_completion_unblock_interactive(completion);
            gtk_source_completion_show(completion);
          }
          g_object_unref(target);
        }
        return G_SOURCE_REMOVE;
      }),
      weak, +[](gpointer data) {
        // Clearing unregisters the weak reference from the view; freeing it without that would
        // leave GObject with a pointer to freed memory.
        g_weak_ref_clear(static_cast<GWeakRef*>(data));
        delete static_cast<GWeakRef*>(data);
      });
}

void SnippetProvider::fill_for(GtkSourceCompletionContext* context, const std::string& context_word) {
  (void)context;
  if (m_quiet_empty && context_word.empty()) {
    // Proposals from an earlier word would otherwise remain on offer.
    g_list_store_remove_all(m_store);
    return;
  }
  fill(context_word);
}

namespace {

// The snippet as the toolkit's snippet: plain chunks between placeholder chunks that take the focus
// in order. Null when the ranges do not fit the text (they are kept as the user recorded them).
GtkSourceSnippet* build_snippet(const CodeUnit& unit) {
  // Glib::ustring counts characters, not bytes, so the ranges are character offsets: an "é" counts
  // as one.
  const Glib::ustring text(unit.get_text());
  auto ranges = unit.get_placeholders();
  if (ranges.empty()) return nullptr;
  // This sorts a copy, so the snippet keeps its recorded order while the tab stops follow the
  // text.
  std::sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  const int length = static_cast<int>(text.length());
  int previous = 0;
  for (const auto& range : ranges) {
    // Ranges may touch but not overlap: 5-8 with 8-10 passes, 5-8 with 7-10 gives null. Starting
    // from 0 also rejects a negative start.
    if (range.start < previous || range.end < range.start || range.end > length) return nullptr;
    previous = range.end;
  }
  GtkSourceSnippet* snippet = gtk_source_snippet_new(unit.get_trigger().c_str(), nullptr);
  auto add = [&](int start, int end, int focus) {
    GtkSourceSnippetChunk* chunk = gtk_source_snippet_chunk_new();
    gtk_source_snippet_chunk_set_text(chunk, text.substr(start, end - start).c_str());
    gtk_source_snippet_chunk_set_text_set(chunk, TRUE);
    gtk_source_snippet_chunk_set_focus_position(chunk, focus);
    gtk_source_snippet_add_chunk(snippet, chunk);
  };
  // For "SET a = b" with ranges 4-5 and 8-9 the chunks are "SET " (-1), "a" (1), " = " (-1) and
  // "b" (2); nothing is left for a tail. Focus -1 marks text that is no tab stop.
  int position = 0, focus = 1;
  for (const auto& range : ranges) {
    if (range.start > position) add(position, range.start, -1);
    add(range.start, range.end, focus++);
    position = range.end;
  }
  if (position < length) add(position, length, -1);
  return snippet;
}

}  // namespace

void SnippetProvider::activate(GtkSourceCompletionContext* context, GtkSourceCompletionProposal* proposal) {
  g_return_if_fail(context != nullptr && proposal != nullptr);
  auto* unit_object = static_cast<GObject*>(g_object_get_data(G_OBJECT(proposal), "snippet"));
  GtkSourceView* view = gtk_source_completion_context_get_view(context);
  GtkSourceSnippet* snippet = nullptr;
  if (unit_object && view) {
    // With true, wrap takes a reference of its own, so the one held by the proposal stays valid
    // when unit goes.
    auto unit = Glib::wrap(unit_object, true);
    if (auto* code = dynamic_cast<CodeUnit*>(unit.get())) snippet = build_snippet(*code);
  }
  // A proposal without a snippet or view, or whose ranges are absent or do not fit, is left to the
  // base class.
  if (!snippet) {
    CompletionProvider::activate(context, proposal);
    return;
  }
  auto* buffer = GTK_TEXT_BUFFER(gtk_source_completion_context_get_buffer(context));
  GtkTextIter begin, end;
  get_proposal_range(buffer, &begin, &end);
  // The user action joins the deletion and the insertion, so that one undo reverts both.
  gtk_text_buffer_begin_user_action(buffer);
  // Deleting resets both iterators to the place of the removed text, which is why begin can be
  // used for the insertion.
  gtk_text_buffer_delete(buffer, &begin, &end);
  gtk_source_view_push_snippet(view, snippet, &begin);
  gtk_text_buffer_end_user_action(buffer);
  g_object_unref(snippet);
}

}  // namespace orvandel::interface::intellisense
