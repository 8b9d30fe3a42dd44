#pragma once

#include <string>
#include <utility>

#include <glib-object.h>
#include <glibmm/ustring.h>
#include <gtk/gtk.h>

typedef struct _GtkSourceCompletionProvider GtkSourceCompletionProvider;
typedef struct _GtkSourceCompletionContext GtkSourceCompletionContext;
typedef struct _GtkSourceCompletionProposal GtkSourceCompletionProposal;
typedef struct _GtkSourceCompletionCell GtkSourceCompletionCell;
typedef struct _OrvandelProposal OrvandelProposal;

namespace orvandel::interface::intellisense {

// What the database and snippet providers share: a GObject that the completion engine sees as a
// GtkSourceCompletionProvider and that forwards to this object, the proposal store every
// population refills, the word and range rules around the cursor, the filter and the cells.
class CompletionProvider {
public:
  // Characters that end a completion word ('.', quotes and backtick stay inside it).
  static constexpr const char* KEY_DELIMITERS = " ,;:?{}[]()+-=&|<>*/\n\t\r";
  // The same plus '.', quotes and backtick: what accepting a proposal replaces.
  static constexpr const char* WORD_DELIMITERS = " .,;:?{}[]()+-=&|<>*/\n\t\r`'\"";
  // The markup of a kind shown after a name.
  static std::string kind_label(const std::string& kind);

  CompletionProvider();
  virtual ~CompletionProvider();
  CompletionProvider(const CompletionProvider&) = delete;
  CompletionProvider& operator=(const CompletionProvider&) = delete;

  GtkSourceCompletionProvider* gobj() const { return m_gobj; }
  // The proposals of the last population.
  GListStore* get_store() const { return m_store; }
  // Whether accepting `proposal` where `word` stands would put the same word back, in any letter
  // case: a keyword or a name typed in full (quoting aside), not a snippet named by it.
  static bool takes_word(OrvandelProposal* proposal, const std::string& word);
  // The context of the last population (tests accept proposals through it), or null.
  GtkSourceCompletionContext* get_last_context() const;

  virtual std::string get_title() const = 0;
  virtual int get_priority(GtkSourceCompletionContext* context) const;
  virtual bool is_trigger(const GtkTextIter* iter, gunichar ch) const;
  // Fills the store for the context word and returns a new filtered model over it.
  virtual GListModel* populate(GtkSourceCompletionContext* context);
  // Refills the store for a context word.
  virtual void fill_for(GtkSourceCompletionContext* context, const std::string& context_word) = 0;
  virtual void activate(GtkSourceCompletionContext* context, GtkSourceCompletionProposal* proposal);
  virtual void display(GtkSourceCompletionContext* context, GtkSourceCompletionProposal* proposal,
                       GtkSourceCompletionCell* cell);
  virtual void refilter(GtkSourceCompletionContext* context, GListModel* model);

  // The word around the cursor bounded by key delimiters ("'shop'.'ord" stays whole).
  static std::string get_context_word(GtkSourceCompletionContext* context);
  // The part accepting replaces: the selection, else the segment bounded by word delimiters.
  static void get_proposal_range(GtkTextBuffer* buffer, GtkTextIter* begin, GtkTextIter* end);
  // The text of that part.
  static std::string get_proposal_word(GtkTextBuffer* buffer);
  // Offsets [start, end) of the word around `cursor` in `line` with the given delimiters.
  static std::pair<long, long> find_word(const Glib::ustring& line, long cursor, const char* delimiters);
  static bool is_delimiter(gunichar ch, const char* delimiters);
  // A case-insensitive prefix filter on "name".
  static GtkFilter* create_filter(const std::string& word);
  // Whether the cursor stands inside a string literal or a comment, where nothing is proposed.
  static bool is_quiet_at(GtkSourceCompletionContext* context);

protected:
  // A filter list model over the store, filtered by the engine's word for the context.
  GListModel* filtered_store(GtkSourceCompletionContext* context);
  void replace_range(GtkSourceCompletionContext* context, const std::string& text);
  void remember_context(GtkSourceCompletionContext* context);
  // Moves the proposals named `word` (any letter case) to the front, keeping their order, so that
  // the popup highlights the word typed in full before the longer names that start with it.
  void put_word_first(const std::string& word);
  // The word accepting a proposal replaces, at the context's cursor.
  static std::string typed_word(GtkSourceCompletionContext* context);
  static bool same_word(const std::string& a, const std::string& b);

  GListStore* m_store;

private:
  // The context word the store was last filled for.
  std::string m_filled_word;
  GtkSourceCompletionProvider* m_gobj;
  GWeakRef m_context;
};

}  // namespace orvandel::interface::intellisense
