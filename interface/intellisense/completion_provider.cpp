/*
 * Offers completion proposals to the GtkSourceView engine through a small GObject that forwards
 * the interface calls to a C++ object. A request reaches populate, which has fill_for work for the
 * word at the cursor, moves exactly matching names to the front and returns the shared store
 * behind a prefix filter. As typing goes on, refilter narrows that same model or has the store
 * filled again, and activate replaces the word with the chosen text. KEY_DELIMITERS bound the word
 * looked up, WORD_DELIMITERS the word replaced.
 */
#include "interface/intellisense/completion_provider.hpp"

#include <cstring>
#include <vector>

#include <gio/gio.h>
#include <glibmm/i18n.h>
#include <glibmm/markup.h>
#include <gtksourceview/gtksource.h>

#include "interface/helpers/signal_guard.hpp"
#include "interface/intellisense/proposal.hpp"
#include "vossa/helpers/sql_splitter.hpp"

// The GObject face of a CompletionProvider: the engine calls it, it calls the C++ object. The
// object goes first (its destructor clears the pointer), so every entry point checks it.
struct OrvandelCompletionBridge {
  // The parent has to be the first member: GObject treats a pointer to this struct as a pointer to
  // its parent.
  GObject parent_instance;
  // Borrowed, not owned; null before the constructor sets it and after the owner is gone.
  orvandel::interface::intellisense::CompletionProvider* owner;
};

struct OrvandelCompletionBridgeClass {
  GObjectClass parent_class;
};

namespace {

using orvandel::interface::intellisense::CompletionProvider;

CompletionProvider* owner_of(GtkSourceCompletionProvider* provider) {
  return reinterpret_cast<OrvandelCompletionBridge*>(provider)->owner;
}

char* bridge_get_title(GtkSourceCompletionProvider* self) {
  auto* owner = owner_of(self);
  return owner ? g_strdup(owner->get_title().c_str()) : nullptr;
}

int bridge_get_priority(GtkSourceCompletionProvider* self, GtkSourceCompletionContext* context) {
  auto* owner = owner_of(self);
  return owner ? owner->get_priority(context) : 0;
}

gboolean bridge_is_trigger(GtkSourceCompletionProvider* self, const GtkTextIter* iter, gunichar ch) {
  auto* owner = owner_of(self);
  return owner && owner->is_trigger(iter, ch);
}

void bridge_populate_async(GtkSourceCompletionProvider* self, GtkSourceCompletionContext* context,
                           GCancellable* cancellable, GAsyncReadyCallback callback, gpointer user_data) {
  // The task carries the answer to populate_finish. It is completed exactly once on each path, and
  // the local reference is dropped after that.
  GTask* task = g_task_new(self, cancellable, callback, user_data);
  auto* owner = owner_of(self);
  GListModel* model = nullptr;
  try {
    model = owner ? owner->populate(context) : nullptr;
  } catch (...) {
    // The engine waits for its answer: it gets one before the guard reports the failure.
    g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_FAILED, "the proposals could not be made");
    g_object_unref(task);
    throw;
  }
  // The task takes over the model's reference and releases it with g_object_unref if nobody
  // collects the result.
  if (model) g_task_return_pointer(task, model, g_object_unref);
  else g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED, "no proposals");
  g_object_unref(task);
}

GListModel* bridge_populate_finish(GtkSourceCompletionProvider*, GAsyncResult* result, GError** error) {
  // Ownership of the model passes to the caller here; after an error the result is null and the
  // error is set.
  return static_cast<GListModel*>(g_task_propagate_pointer(G_TASK(result), error));
}

void bridge_refilter(GtkSourceCompletionProvider* self, GtkSourceCompletionContext* context, GListModel* model) {
  if (auto* owner = owner_of(self)) owner->refilter(context, model);
}

void bridge_display(GtkSourceCompletionProvider* self, GtkSourceCompletionContext* context,
                    GtkSourceCompletionProposal* proposal, GtkSourceCompletionCell* cell) {
  if (auto* owner = owner_of(self)) owner->display(context, proposal, cell);
}

void bridge_activate(GtkSourceCompletionProvider* self, GtkSourceCompletionContext* context,
                     GtkSourceCompletionProposal* proposal) {
  if (auto* owner = owner_of(self)) owner->activate(context, proposal);
}

// Each entry is guarded: the engine calls it through C, where an exception would end the program.
void orvandel_completion_bridge_iface_init(GtkSourceCompletionProviderInterface* iface) {
  using orvandel::interface::helpers::SignalGuard;
  iface->get_title = SignalGuard::callback<bridge_get_title>();
  iface->get_priority = SignalGuard::callback<bridge_get_priority>();
  iface->is_trigger = SignalGuard::callback<bridge_is_trigger>();
  iface->populate_async = SignalGuard::callback<bridge_populate_async>();
  iface->populate_finish = SignalGuard::callback<bridge_populate_finish>();
  iface->refilter = SignalGuard::callback<bridge_refilter>();
  iface->display = SignalGuard::callback<bridge_display>();
  iface->activate = SignalGuard::callback<bridge_activate>();
}

}  // namespace

G_DEFINE_TYPE_WITH_CODE(OrvandelCompletionBridge, orvandel_completion_bridge, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(GTK_SOURCE_TYPE_COMPLETION_PROVIDER,
                                              orvandel_completion_bridge_iface_init))

static void orvandel_completion_bridge_init(OrvandelCompletionBridge* self) { self->owner = nullptr; }

// There is no finalizer to install, because the object owns nothing beyond its parent.
static void orvandel_completion_bridge_class_init(OrvandelCompletionBridgeClass*) {}

namespace orvandel::interface::intellisense {

// The kind is escaped because the result is Pango markup, where a bare "<" or "&" would make the
// whole string invalid.
std::string CompletionProvider::kind_label(const std::string& kind) {
  return "<span foreground=\"red\"><b>" + Glib::Markup::escape_text(kind) + "</b></span>";
}

CompletionProvider::CompletionProvider()
    : m_store(g_list_store_new(Proposal::get_type())),
      m_gobj(GTK_SOURCE_COMPLETION_PROVIDER(g_object_new(orvandel_completion_bridge_get_type(), nullptr))) {
  // The bridge is usable only from here on; until this line its entry points see a null owner and
  // answer with nothing.
  reinterpret_cast<OrvandelCompletionBridge*>(m_gobj)->owner = this;
  g_weak_ref_init(&m_context, nullptr);
}

CompletionProvider::~CompletionProvider() {
  // The engine may hold its own reference to the bridge and call it after this destructor, so the
  // pointer is cleared before the reference is given up.
  reinterpret_cast<OrvandelCompletionBridge*>(m_gobj)->owner = nullptr;
  g_object_unref(m_gobj);
  g_object_unref(m_store);
  g_weak_ref_clear(&m_context);
}

GtkSourceCompletionContext* CompletionProvider::get_last_context() const {
  // A weak reference hands out a strong one, or null once the context is gone. It is dropped again
  // below, so callers get a borrowed pointer and must not unref it.
  gpointer context = g_weak_ref_get(const_cast<GWeakRef*>(&m_context));
  if (context) g_object_unref(context);  // the engine keeps it while it shows the popup
  return static_cast<GtkSourceCompletionContext*>(context);
}

void CompletionProvider::remember_context(GtkSourceCompletionContext* context) { g_weak_ref_set(&m_context, context); }

int CompletionProvider::get_priority(GtkSourceCompletionContext*) const { return 1000; }

bool CompletionProvider::is_delimiter(gunichar ch, const char* delimiters) {
  // Zero is excluded because strchr would find the string's own terminator. Characters from 128 up
  // are excluded because strchr narrows its argument to a char: U+0120 would become 0x20 and pass
  // for a blank.
  return ch != 0 && ch < 128 && std::strchr(delimiters, static_cast<int>(ch)) != nullptr;
}

bool CompletionProvider::is_trigger(const GtkTextIter*, gunichar ch) const {
  return g_unichar_isprint(ch) && !is_delimiter(ch, KEY_DELIMITERS);
}

std::pair<long, long> CompletionProvider::find_word(const Glib::ustring& line, long cursor, const char* delimiters) {
  // Lengths and offsets count characters, not bytes, to agree with the text iterators. With a
  // blank as delimiter, "a bb c" and cursor 3 give start 2 and end 4, end exclusive; a cursor
  // between two delimiters gives an empty range.
  const long length = static_cast<long>(line.length());
  // A cursor past the end is pulled back, so the scans below never index outside the line.
  if (cursor > length) cursor = length;
  long start = cursor;
  while (start > 0 && !is_delimiter(line[start - 1], delimiters)) --start;
  long end = cursor;
  while (end < length && !is_delimiter(line[end], delimiters)) ++end;
  return {start, end};
}

namespace {

// The word around the cursor within its line (every delimiter set holds the line feed).
std::pair<GtkTextIter, GtkTextIter> word_bounds(GtkTextBuffer* buffer, const GtkTextIter& cursor,
                                                const char* delimiters) {
  GtkTextIter line_start = cursor, line_end = cursor;
  gtk_text_iter_set_line_offset(&line_start, 0);
  // The test is needed because an iterator already at the end of its line would be moved on to the
  // end of the next one.
  if (!gtk_text_iter_ends_line(&line_end)) gtk_text_iter_forward_to_line_end(&line_end);
  // Hidden characters are included, as the line offset of the cursor counts them too.
  gchar* text = gtk_text_buffer_get_text(buffer, &line_start, &line_end, TRUE);
  const auto [start, end] =
      CompletionProvider::find_word(Glib::ustring(text), gtk_text_iter_get_line_offset(&cursor), delimiters);
  g_free(text);
  // The offsets are relative to the start of the line, so both iterators advance from there.
  GtkTextIter begin_iter = line_start, end_iter = line_start;
  gtk_text_iter_forward_chars(&begin_iter, static_cast<int>(start));
  gtk_text_iter_forward_chars(&end_iter, static_cast<int>(end));
  return {begin_iter, end_iter};
}

}  // namespace

std::string CompletionProvider::get_context_word(GtkSourceCompletionContext* context) {
  g_return_val_if_fail(context != nullptr, std::string());
  GtkSourceBuffer* buffer = gtk_source_completion_context_get_buffer(context);
  if (!buffer) return {};
  GtkTextIter cursor;
  // The word is taken around the insertion mark, so it includes characters to the right of the
  // cursor, not just what has been typed before it.
  gtk_text_buffer_get_iter_at_mark(GTK_TEXT_BUFFER(buffer), &cursor,
                                   gtk_text_buffer_get_insert(GTK_TEXT_BUFFER(buffer)));
  auto [begin, end] = word_bounds(GTK_TEXT_BUFFER(buffer), cursor, KEY_DELIMITERS);
  gchar* text = gtk_text_iter_get_text(&begin, &end);
  std::string word = text ? text : "";
  g_free(text);
  return word;
}

void CompletionProvider::get_proposal_range(GtkTextBuffer* buffer, GtkTextIter* begin, GtkTextIter* end) {
  // A selection wins over the word at the cursor, so accepting a proposal replaces the selected
  // text. Both the comparison with typed words and the replacement use this range, which keeps
  // them talking about the same text.
  if (gtk_text_buffer_get_selection_bounds(buffer, begin, end)) return;
  GtkTextIter cursor;
  gtk_text_buffer_get_iter_at_mark(buffer, &cursor, gtk_text_buffer_get_insert(buffer));
  auto bounds = word_bounds(buffer, cursor, WORD_DELIMITERS);
  *begin = bounds.first;
  *end = bounds.second;
}

std::string CompletionProvider::get_proposal_word(GtkTextBuffer* buffer) {
  GtkTextIter begin, end;
  get_proposal_range(buffer, &begin, &end);
  gchar* text = gtk_text_iter_get_text(&begin, &end);
  std::string word = text ? text : "";
  g_free(text);
  return word;
}

bool CompletionProvider::same_word(const std::string& a, const std::string& b) {
  // Empty strings match nothing, not even each other, so a proposal without a name is never taken
  // for an untyped word.
  if (a.empty() || b.empty()) return false;
  // Case folding works on Unicode text, so names outside ASCII compare without regard to case as
  // well.
  gchar* left = g_utf8_casefold(a.c_str(), -1);
  gchar* right = g_utf8_casefold(b.c_str(), -1);
  const bool same = std::strcmp(left, right) == 0;
  g_free(left);
  g_free(right);
  return same;
}

bool CompletionProvider::takes_word(OrvandelProposal* proposal, const std::string& word) {
  // A name typed in full is the same word, whether or not accepting would quote it.
  return proposal && (same_word(Proposal::get_insert(proposal), word) ||
                      (Proposal::is_identifier(proposal) && same_word(Proposal::get_name(proposal), word)));
}

std::string CompletionProvider::typed_word(GtkSourceCompletionContext* context) {
  GtkSourceBuffer* buffer = context ? gtk_source_completion_context_get_buffer(context) : nullptr;
  return buffer ? get_proposal_word(GTK_TEXT_BUFFER(buffer)) : std::string();
}

// Keeps the relative order within both groups: with "name", "id", "name_id" in the store and "id"
// typed, the result is "id", "name", "name_id". Called after the store is filled, since filling
// may bring the entries in any order.
void CompletionProvider::put_word_first(const std::string& word) {
  if (word.empty()) return;
  GListModel* store = G_LIST_MODEL(m_store);
  const guint count = g_list_model_get_n_items(store);
  std::vector<gpointer> order;
  std::vector<gpointer> others;
  // Only a name found behind another proposal moves anything: otherwise the popup over the store
  // is left alone.
  bool moves = false;
  for (guint i = 0; i < count; ++i) {
    // Each item comes with a reference of its own. These keep the proposals alive while the splice
    // removes them from the store, and the last loop gives them back.
    auto* proposal = static_cast<OrvandelProposal*>(g_list_model_get_item(store, i));
    if (same_word(Proposal::get_name(proposal), word)) {
      moves = moves || !others.empty();
      order.push_back(proposal);
    } else {
      others.push_back(proposal);
    }
  }
  order.insert(order.end(), others.begin(), others.end());
  // One splice replaces the whole content, so views of the store hear of a single change instead
  // of seeing it half reordered.
  if (moves) g_list_store_splice(m_store, 0, count, order.data(), count);
  for (gpointer proposal : order) g_object_unref(proposal);
}

GtkFilter* CompletionProvider::create_filter(const std::string& word) {
  // The filter reads the "name" property, so Proposal has to keep a property of that name. The
  // string filter takes over the expression, and the caller owns the returned filter.
  GtkExpression* expression = gtk_property_expression_new(Proposal::get_type(), nullptr, "name");
  GtkStringFilter* filter = gtk_string_filter_new(expression);
  gtk_string_filter_set_match_mode(filter, GTK_STRING_FILTER_MATCH_MODE_PREFIX);
  gtk_string_filter_set_ignore_case(filter, TRUE);
  gtk_string_filter_set_search(filter, word.c_str());
  return GTK_FILTER(filter);
}

GListModel* CompletionProvider::filtered_store(GtkSourceCompletionContext* context) {
  gchar* word = gtk_source_completion_context_get_word(context);
  GtkFilter* filter = create_filter(word ? word : "");
  g_free(word);
  // The new model takes over both arguments. The store therefore gets an extra reference, as this
  // object keeps its own, while the filter's only reference is handed on.
  return G_LIST_MODEL(gtk_filter_list_model_new(G_LIST_MODEL(g_object_ref(m_store)), filter));
}

bool CompletionProvider::is_quiet_at(GtkSourceCompletionContext* context) {
  GtkTextIter start;
  GtkTextIter end;
  // Without bounds the position is unknown, and completion carries on as in ordinary code.
  if (!gtk_source_completion_context_get_bounds(context, &start, &end)) return false;
  GtkTextBuffer* buffer = gtk_text_iter_get_buffer(&end);
  // The start of the word is replaced by the start of the buffer: whether the cursor is inside a
  // literal or comment depends on all the text before it. The cost therefore grows with that text,
  // on every populate and refilter.
  gtk_text_buffer_get_start_iter(buffer, &start);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
  const bool quiet = text && vossa::helpers::SqlSplitter::ends_in_literal_or_comment(text);
  g_free(text);
  return quiet;
}

// The steps depend on their order: the store is filled for the word before the exact match is
// moved up, and the filter is laid over the result.
GListModel* CompletionProvider::populate(GtkSourceCompletionContext* context) {
  g_return_val_if_fail(context != nullptr, nullptr);
  remember_context(context);
  if (is_quiet_at(context)) {
    // An emptied store still gives a valid model, whereas null would be reported to the engine as
    // an error.
    g_list_store_remove_all(m_store);
    // With no remembered word, the next refilter outside the literal cannot count as narrowing and
    // has the store filled anew.
    m_filled_word.clear();
    return filtered_store(context);
  }
  m_filled_word = get_context_word(context);
  fill_for(context, m_filled_word);
  put_word_first(typed_word(context));
  return filtered_store(context);
}

void CompletionProvider::refilter(GtkSourceCompletionContext* context, GListModel* model) {
  g_return_if_fail(context != nullptr && model != nullptr);
  // Only a filter model, as populate returns, can be given a new filter.
  if (!GTK_IS_FILTER_LIST_MODEL(model)) return;
  // The engine keeps its popup while the user types on: narrowing the last proposals is enough
  // only while the word extends the one they were made for within the same dotted part. A new
  // word (after a blank) or a new part (after a dot) needs proposals of its own.
  if (is_quiet_at(context)) {
    g_list_store_remove_all(m_store);
    m_filled_word.clear();
    return;
  }
  const std::string word = get_context_word(context);
  // An opening quote alone was filled for nothing: the name typed after it needs proposals.
  const bool narrows = m_filled_word.find_first_not_of("`'\"") != std::string::npos &&
                       word.size() >= m_filled_word.size() &&
                       word.compare(0, m_filled_word.size(), m_filled_word) == 0 &&
                       word.find('.', m_filled_word.size()) == std::string::npos;
  // After a fill for "t.n", typing on to "t.na" only narrows, as its dot lies within the filled
  // part. Going from "t" to "t." adds a dot beyond it, and deleting back from "na" to "n" shortens
  // the word; both fill again.
  if (!narrows) {
    remember_context(context);
    m_filled_word = word;
    // The engine's model wraps the same store, so new content shows up without handing over
    // another model.
    fill_for(context, word);
  }
  put_word_first(typed_word(context));
  // The prefix comes from the engine's notion of the word, as in filtered_store, and not from the
  // longer word used for filling.
  gchar* engine_word = gtk_source_completion_context_get_word(context);
  GtkFilter* filter = create_filter(engine_word ? engine_word : "");
  g_free(engine_word);
  gtk_filter_list_model_set_filter(GTK_FILTER_LIST_MODEL(model), filter);
  // Setting a filter makes the model take its own reference, unlike the constructor in
  // filtered_store, so this one has to be released.
  g_object_unref(filter);
}

void CompletionProvider::display(GtkSourceCompletionContext*, GtkSourceCompletionProposal* proposal,
                                 GtkSourceCompletionCell* cell) {
  g_return_if_fail(proposal != nullptr && cell != nullptr);
  auto* item = reinterpret_cast<OrvandelProposal*>(proposal);
  // The engine asks for one cell at a time. Icon name, schema and name are set as plain text; type
  // name, comment and detail are set as markup, so whoever builds those three must escape the data
  // in them.
  switch (gtk_source_completion_cell_get_column(cell)) {
    case GTK_SOURCE_COMPLETION_COLUMN_ICON:
      gtk_source_completion_cell_set_icon_name(cell, Proposal::get_icon(item).c_str());
      break;
    case GTK_SOURCE_COMPLETION_COLUMN_BEFORE:
      gtk_source_completion_cell_set_text(cell, Proposal::get_schema(item).c_str());
      break;
    case GTK_SOURCE_COMPLETION_COLUMN_TYPED_TEXT:
      gtk_source_completion_cell_set_text(cell, Proposal::get_name(item).c_str());
      break;
    case GTK_SOURCE_COMPLETION_COLUMN_AFTER:
      gtk_source_completion_cell_set_markup(cell, Proposal::get_type_name(item).c_str());
      break;
    case GTK_SOURCE_COMPLETION_COLUMN_COMMENT:
      gtk_source_completion_cell_set_markup(cell, Proposal::get_comment(item).c_str());
      break;
    case GTK_SOURCE_COMPLETION_COLUMN_DETAILS:
      gtk_source_completion_cell_set_markup(cell, Proposal::get_detail(item).c_str());
      break;
    default: break;
  }
}

void CompletionProvider::replace_range(GtkSourceCompletionContext* context, const std::string& text) {
  GtkSourceBuffer* source = gtk_source_completion_context_get_buffer(context);
  if (!source) return;
  auto* buffer = GTK_TEXT_BUFFER(source);
  GtkTextIter begin, end;
  get_proposal_range(buffer, &begin, &end);
  // The user action groups deletion and insertion, so a single undo brings the typed word back.
  gtk_text_buffer_begin_user_action(buffer);
  gtk_text_buffer_delete(buffer, &begin, &end);
  // Deleting moved both iterators to the place of the removed text, so begin is still valid for
  // the insertion. The length is in bytes, as GTK expects.
  gtk_text_buffer_insert(buffer, &begin, text.data(), static_cast<int>(text.size()));
  gtk_text_buffer_end_user_action(buffer);
}

void CompletionProvider::activate(GtkSourceCompletionContext* context, GtkSourceCompletionProposal* proposal) {
  g_return_if_fail(context != nullptr && proposal != nullptr);
  // The inserted text can differ from the name shown in the list, for example by its quotes.
  replace_range(context, Proposal::get_insert(reinterpret_cast<OrvandelProposal*>(proposal)));
}

}  // namespace orvandel::interface::intellisense
