#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "interface/intellisense/completion_provider.hpp"
#include "interface/intellisense/data_host.hpp"

namespace orvandel::interface::intellisense {

// Offers the names of the connection's completion dictionary: databases, schemas, tables, views,
// columns, keywords and functions. Lexical: "orders.cu" looks for columns of a table named orders,
// then a schema named orders, then of the table that the text names with the alias orders
// ("FROM shop.orders o"), then any name starting with cu. Proposals come from the dictionary
// alone, never from the server. A plain word where a column goes lists the columns of the tables
// its statement names first; a name is inserted as the server reads it back (quoted where needed).
class DatabaseProvider : public CompletionProvider {
public:
  // Each population reads at most this many dictionary members.
  static constexpr std::size_t LIMIT = 65535;

  // Takes the dictionary registered for the connection now; none: it offers nothing.
  void initialize(const std::string& uuid_conn);
  void set_data_host(std::shared_ptr<DataHost> host) { m_host = std::move(host); }

  std::string get_title() const override;
  void fill_for(GtkSourceCompletionContext* context, const std::string& context_word) override;
  // Typed after an opening backquote, a name goes inside it, closed.
  void activate(GtkSourceCompletionContext* context, GtkSourceCompletionProposal* proposal) override;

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

  // A table a statement names: schema (empty when unqualified) and name, quotes removed.
  using TableName = std::pair<std::string, std::string>;
  // The tables `statement` reads or writes, in their order: after FROM, JOIN, UPDATE and INTO, and
  // the comma lists of FROM and UPDATE (aliases skipped, subqueries' own FROMs included).
  static std::vector<TableName> statement_tables(const std::string& statement);
  // Whether a word after `before` (the statement up to it) stands where a table name goes: after
  // FROM, JOIN, UPDATE, INTO or TABLE, or in the list that follows them.
  static bool takes_table(const std::string& before);
  // Puts the columns of `tables` first, table by table in their order and each table's in column
  // order; the rest keep their order.
  static void put_columns_first(DataHost::Members& members, const std::vector<TableName>& tables);
  // The statement of `text` around byte `offset`: its text before and after that point; both
  // empty when the offset stands between statements.
  static std::pair<std::string, std::string> statement_at(const std::string& text, std::size_t offset);

  // Fills the store with one proposal per distinct name, in the members' order.
  void fill(const DataHost::Members& members);

private:
  std::shared_ptr<DataHost> m_host;
};

}  // namespace orvandel::interface::intellisense
