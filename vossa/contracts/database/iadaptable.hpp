#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvandel::model::data {
class DataSetModel;
class TableModel;
}  // namespace orvandel::model::data

namespace orvandel::model::meta {
class MetaObject;
class MetaTable;
}  // namespace orvandel::model::meta

namespace orvandel::vossa::contracts::database {

// Fills meta objects from a live server's catalogue. A caller creates an object that carries only
// its names, hands it over and reads it back complete: properties, attributes (upper-case keys,
// "true"/"false" for flags) and child lists.
//
// A fill reads the server only for objects that do not carry the "FILLED" mark, and sets the mark
// last, once every query succeeded; a caller clears the mark to force a new read. Child lists are
// appended to, never cleared. Every failure is the connection's Glib::Error, handed on unchanged;
// what a failed fill had already added stays.
//
// Runs on the caller's thread, one query at a time, each under the connection's lock.
class IAdaptable {
public:
  virtual ~IAdaptable() = default;

  // `deep`: a database or schema also fills every child. `detailed`: a schema also lists its
  // routines and events; a table also reads its indexes, triggers, constraints and options. Kinds
  // without a fill are left untouched.
  virtual void fill_meta_object(model::meta::MetaObject& meta_object, bool deep, bool detailed) = 0;
  // What only a table's own CREATE text tells, one query a table, for a caller that writes a filled
  // table out again (a dump, a transfer): the method its keys state where it is the engine's own
  // ("USING BTREE" on InnoDB), which a fill of many tables leaves unread so that it costs the same
  // queries for any number of tables. Nothing for providers whose catalogue tells it.
  virtual void fill_declared_methods(model::meta::MetaTable& table) {}
  // The same for many tables (a dump of a whole schema), whose queries a provider may read side by
  // side.
  virtual void fill_declared_methods(const std::vector<std::shared_ptr<model::meta::MetaTable>>& tables) {
    for (const auto& table : tables)
      if (table) fill_declared_methods(*table);
  }
  virtual void fill_data_table(model::data::TableModel& table) = 0;
  virtual void fill_data_set(model::data::DataSetModel& dataset) = 0;
  // Adds, for each level of privileges the server offers (the context names upper-cased, one
  // trailing "S" removed: "TABLE", "FUNCTION"), the privileges grantable there, joined by ",". With
  // `levels` only the contexts that contain one of them (letter case ignored) are kept.
  virtual void load_privileges(std::map<std::string, std::string>& matrix, const std::vector<std::string>& levels) = 0;
};

}  // namespace orvandel::vossa::contracts::database
