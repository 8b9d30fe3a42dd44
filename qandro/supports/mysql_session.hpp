#pragma once

// What the MySQL provider and its data readers share (not a public API; the only header besides the
// sources that includes the client library).

#include <string>
#include <vector>

#include <mysql.h>

#include "marnel/data/column_model.hpp"
#include "marnel/data/table_model.hpp"

namespace orvandel::providers::supports::detail {

class StreamOwner;

// One connection handle, shared by the provider and the reader streaming from it.
struct Session {
  MYSQL* mysql = nullptr;
  // The reader whose rows are still coming in; nothing else may run until it is closed.
  StreamOwner* stream = nullptr;
};

class StreamOwner {
public:
  virtual ~StreamOwner() = default;
  // Drops the remaining rows; the owner then reads as closed.
  virtual void abandon() noexcept = 0;
};

// Starts the client library once per process and once per thread (ended when the thread ends).
void ensure_thread();

// The error of the handle (its code, or 2000 when it has none), as a Glib::Error.
[[noreturn]] void throw_error(MYSQL* mysql, const std::string& prefix = {});

// Reads the rest of the results of the last statement, so that the connection is ready again.
void drain_results(MYSQL* mysql);

// The column of a result field, with its data type code.
model::data::ColumnPtr column_from_field(const MYSQL_FIELD& field);
std::vector<model::data::ColumnPtr> columns_of(MYSQL_RES* result);

// Streams every row of a result into a model whose columns are set from the result.
void read_into(MYSQL* mysql, MYSQL_RES* result, model::data::TableModel& model);

}  // namespace orvandel::providers::supports::detail
