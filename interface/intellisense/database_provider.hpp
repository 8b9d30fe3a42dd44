#pragma once

#include <memory>
#include <string>

#include "interface/intellisense/completion_provider.hpp"
#include "interface/intellisense/data_host.hpp"

namespace orvandel::interface::intellisense {

// Offers the names of the connection's completion dictionary: databases, schemas, tables, views,
// columns, keywords and functions. Lexical: "orders.cu" looks for columns of a table named orders,
// then a schema named orders, then of the table that the text names with the alias orders
// ("FROM shop.orders o"), then any name starting with cu. Proposals come from the dictionary
// alone, never from the server.
class DatabaseProvider : public CompletionProvider {
public:
  // Each population reads at most this many dictionary members.
  static constexpr std::size_t LIMIT = 65535;

  // Takes the dictionary registered for the connection now; none: it offers nothing.
  void initialize(const std::string& uuid_conn);
  void set_data_host(std::shared_ptr<DataHost> host) { m_host = std::move(host); }

  std::string get_title() const override;
  void fill_for(GtkSourceCompletionContext* context, const std::string& context_word) override;

  // The members for a context word (quotes already removed), with its dotted parts scoped:
  // "t.p" columns of table t, then schema t; "s.t.p" columns of s.t, then of t; then the plain prefix.
  // `text` is the editor text the alias of a two-part word is looked for in.
  static DataHost::Members lookup(const DataHost& host, const std::string& word, std::size_t limit = LIMIT,
                                  const std::string& text = {});
  // The (schema, table) that `text` gives the alias in "FROM|JOIN|UPDATE|INTO|, name [AS] alias"
  // (backticks and quotes removed; schema empty when unqualified); both empty when none.
  static std::pair<std::string, std::string> resolve_alias(const std::string& text, const std::string& alias);
  // Whether a word after `before` (the editor text up to it) begins a statement: the text is
  // empty, ends a statement, or opens a block of a stored program.
  static bool starts_statement(const std::string& before);
  // Puts the keywords that begin a statement first, in name order; the rest keep their order.
  static void put_statement_words_first(DataHost::Members& members);
  // Fills the store with one proposal per distinct name, in the members' order.
  void fill(const DataHost::Members& members);

private:
  std::shared_ptr<DataHost> m_host;
};

}  // namespace orvandel::interface::intellisense
