#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marnel/data/column_model.hpp"
#include "marnel/data/value_object.hpp"

namespace orvandel::providers::contracts {

// A forward-only reader over one result, streamed from the server row by row (constant memory).
// While it is open its connection runs nothing else: read to the end or close it first. Failures
// throw Glib::Error (see provider_error.hpp).
class IDataReader {
public:
  // The current row whole: value i is the `lengths[i]` bytes at `values[i]`, a null pointer for
  // NULL, as get_text gives them one by one.
  struct Row {
    const char* const* values = nullptr;
    const unsigned long* lengths = nullptr;
  };

  virtual ~IDataReader() = default;

  virtual int get_field_count() const = 0;
  virtual const std::vector<model::data::ColumnPtr>& get_columns() const = 0;
  virtual std::string get_name(int index) const = 0;
  virtual model::data::DataType get_data_type(int index) const = 0;

  // Moves to the next row; false after the last one (the reader then closes itself).
  virtual bool read() = 0;
  // A value of the current row, made on each call.
  virtual model::data::ValuePtr get_value(int index) const = 0;
  // The text of a value of the current row (bytes for binary kinds), nullopt for NULL; valid until
  // the next read().
  virtual std::optional<std::string_view> get_text(int index) const = 0;
  // The current row at once, for a caller that takes every value (get_field_count() of them); valid
  // until the next read().
  virtual Row get_row() const = 0;

  // Drops the rows not read yet and frees the connection for other statements.
  virtual void close() = 0;
  virtual bool get_is_closed() const = 0;
};

}  // namespace orvandel::providers::contracts
