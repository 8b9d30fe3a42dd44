#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <giomm/cancellable.h>
#include <giomm/outputstream.h>
#include <glibmm/refptr.h>

#include "marnel/meta/db_object.hpp"

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::mixin {

// The operations on whole database objects (drop, rename, truncate, show the DDL, dump) of any
// holder of a connection: the object explorer, the object tree, a command. An implementer gives
// the connection; everything else is shared code that asks nothing and shows nothing, runs the
// SQL the connection's statement and builder make (names quoted, the schema carried), and throws
// the connection's Glib::Error unchanged.
//
// Every operation is synchronous and talks to the server: run it on the connection's worker
// (IConnection::run_async), never on the main loop.
//
// Dumps are relocatable: names are written without their schema and without CREATE DATABASE or
// USE, so a dump loads into whatever database the session is in. Rows are read per table in one
// streamed query inside a consistent snapshot and written one INSERT per row; views, generated
// columns and objects without rows give no INSERT. Each statement ends with its own terminator
// (a DELIMITER pair around one that holds a ";"); triggers, routines and events are created in the
// SQL mode they were made with. A dump file (and a dump text) begins with dump_head() and ends with
// dump_tail(), its values read in the time zone the head names. Its literals are escaped with
// backslashes whatever the dumping session's NO_BACKSLASH_ESCAPES, and the head sets the SQL mode
// they are read in, so that the file means one thing whoever dumps it and whoever loads it.
class IExploration {
public:
  using Connection = std::shared_ptr<vossa::contracts::database::IConnection>;
  using DbObject = orvandel::model::meta::DbObject;

  // A table whose rows a dump writes: its stored columns (generated ones take no value).
  struct DumpTable {
    std::string database;
    std::string schema;
    std::string name;
    std::vector<std::string> columns;
    // The columns whose text the server rounds (FLOAT): read exactly.
    std::vector<std::string> rounded = {};
  };
  // Takes one finished statement text (or several); it may keep the text, leaving the string empty.
  using StatementSink = std::function<void(std::string& statements)>;

  // Rows of a dump's tables read apart from the dump's own connection (on other sessions, ahead of
  // the writing); a dump with one hands it its tables first, then takes their rows in that order.
  class TableRows {
  public:
    virtual ~TableRows() = default;
    // Tables the dump is likely to write next, before any announced earlier, in their likely order:
    // their reading may begin while the dump still reads what it writes before them.
    virtual void announce(const std::vector<DumpTable>& tables, std::size_t batch_bytes) {}
    // The tables whose rows the dump writes next, in its order; their reading may begin at once.
    virtual void expect(const std::vector<DumpTable>& tables, std::size_t batch_bytes) = 0;
    // Writes the rows of the next expected table, which must be `table`, into `stream`.
    virtual void write(const Glib::RefPtr<Gio::OutputStream>& stream, const DumpTable& table) = 0;
    // Forgets the tables expected or announced and not written yet (an object's dump failed before
    // them); a table expected again is read again.
    virtual void drop_expected() = 0;
  };

  virtual ~IExploration() = default;

  // The connection the operations run on; null when there is none (the operations then throw).
  virtual Connection get_dbclient() const = 0;

  // `target`: the second text of the object's list row (for an index, its table).
  void object_delete(DbObject kind, const std::string& database, const std::string& schema, const std::string& name,
                     const std::string& target) const;
  void object_rename(DbObject kind, const std::string& database, const std::string& schema, const std::string& name_old,
                     const std::string& name_new) const;
  // Empties a table. Any other kind is refused, so that a list of databases or views never
  // empties a table that happens to share the name.
  void object_truncate(DbObject kind, const std::string& database, const std::string& schema,
                       const std::string& name) const;
  // The CREATE text of one object; empty when the back end has none for the kind.
  std::string object_source(DbObject kind, const std::string& database, const std::string& schema,
                            const std::string& name) const;
  // What every dump file begins with: the character set, time zone, checks and SQL mode the dump is
  // read in, the loading session's own kept for dump_tail() to put back.
  static const char* dump_head();
  static const char* dump_tail();
  // The rows of one table as INSERT statements, each followed by "\n".
  void object_dump_to_stream(const Glib::RefPtr<Gio::OutputStream>& stream, const std::string& database,
                             const std::string& schema, const std::string& name) const;
  std::string object_dump_to_text(DbObject kind, const std::string& database, const std::string& schema,
                                  const std::string& name, bool with_data) const;
  // Creates or replaces `filename` (the old file stays whole until the new one is complete).
  void object_dump_to_file(const std::string& filename, DbObject kind, const std::string& database,
                           const std::string& schema, const std::string& name, bool with_data) const;
  // The dump of one object into `stream`, as object_dump_to_text writes it between the head and the
  // tail, its values read in the session's time zone; with `batch_bytes` each
  // INSERT carries as many rows as fit in about that many bytes. A cancelled `cancellable` stops it
  // at the next row with G_IO_ERROR_CANCELLED. With `rows`, the tables' rows come from there.
  void object_dump(const Glib::RefPtr<Gio::OutputStream>& stream, DbObject kind, const std::string& database,
                   const std::string& schema, const std::string& name, bool with_data,
                   const Glib::RefPtr<Gio::Cancellable>& cancellable = {}, std::size_t batch_bytes = 0,
                   TableRows* rows = nullptr) const;

  // The rows of `table` read on `connection` in one streamed query, as the INSERT statements of a
  // dump (without the schema), handed to `sink` one by one, or with `batch_bytes` in statements of
  // as many rows as fit in about that many bytes. Throws the connection's error, or what `sink`
  // throws.
  static void table_rows(vossa::contracts::database::IConnection& connection, const DumpTable& table,
                         std::size_t batch_bytes, const StatementSink& sink);
  // Fills the columns of `table` that a reload can write (generated ones take no value), and the
  // rounded ones among them, read on `connection`.
  static void table_columns(vossa::contracts::database::IConnection& connection, DumpTable& table);

private:
  Connection connection() const;
};

}  // namespace orvandel::interface::mixin
