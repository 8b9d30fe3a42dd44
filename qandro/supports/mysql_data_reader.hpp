/*
 * Declares the reader that MySQLProvider::execute_reader returns. It owns a stream made from the
 * provider's session, and the provider refuses other statements while that session has a stream.
 */
#pragma once

#include <memory>

#include "qandro/contracts/idata_reader.hpp"

namespace orvandel::providers::supports {

namespace detail {
struct Session;
class ReaderStream;
}  // namespace detail

// The MySQL data reader: rows come from the server one at a time (mysql_use_result).
class MySQLDataReader : public contracts::IDataReader {
public:
  // Defined in the source file, because destroying m_stream needs the complete ReaderStream, which
  // is only declared here.
  ~MySQLDataReader() override;

  int get_field_count() const override;
  const std::vector<model::data::ColumnPtr>& get_columns() const override;
  std::string get_name(int index) const override;
  model::data::DataType get_data_type(int index) const override;
  bool read() override;
  model::data::ValuePtr get_value(int index) const override;
  std::optional<std::string_view> get_text(int index) const override;
  Row get_row() const override;
  void close() override;
  bool get_is_closed() const override;

private:
  friend class MySQLProvider;
  // Private, so the provider creates the reader with new: std::make_shared could not reach this
  // constructor.
  explicit MySQLDataReader(std::unique_ptr<detail::ReaderStream> stream);

  std::unique_ptr<detail::ReaderStream> m_stream;
};

}  // namespace orvandel::providers::supports
