#pragma once

#include <string>

#include <glibmm/refptr.h>

#include "marnel/meta/db_object.hpp"

namespace orvandel::model::data {
class TableModel;
}

namespace orvandel::vossa::contracts::database {

// Lists the objects of one kind for an object list, and runs simple commands on listed objects.
// Failures are the connection's Glib::Error, handed on unchanged.
class IExplorable {
public:
  using DbObject = model::meta::DbObject;

  virtual ~IExplorable() = default;

  // The objects of `kind` in `schema`, one per row, the name in the first column, every column
  // with a title to show. A kind the back end does not list gives an empty model.
  virtual Glib::RefPtr<model::data::TableModel> load_objects(DbObject kind, const std::string& database,
                                                             const std::string& schema,
                                                             const std::string& extra_data) = 0;
  // What a list of `kind` needs said that its `rows` (as load_objects gave them) do not say: events
  // that read ENABLED while the server runs none; empty when there is nothing. It may ask the
  // server: call it where load_objects is called.
  virtual std::string get_notice(DbObject kind, const model::data::TableModel& rows) {
    (void)kind;
    (void)rows;
    return {};
  }
  // Runs `command` on `object` (the first column of a listed row). Unknown commands do nothing.
  virtual void exec_command(DbObject kind, const std::string& database, const std::string& schema,
                            const std::string& object, const std::string& extra_data, const std::string& command) = 0;
};

}  // namespace orvandel::vossa::contracts::database
