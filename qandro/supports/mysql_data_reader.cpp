/*
 * Serves the rows of a running statement from the ReaderStream that MySQLProvider hands over. The
 * stream owns the reading state, so the methods here mostly forward to it: read() moves it on,
 * close() finishes it. Access to values needs a current row and throws PROVIDER_ERROR_NO_ROW
 * without one.
 */
#include "qandro/supports/mysql_data_reader.hpp"

#include "marnel/data/ivalue_factory.hpp"
#include "marnel/data/value_null.hpp"
#include "qandro/contracts/provider_error.hpp"
#include "qandro/supports/mysql_reader_stream.hpp"

namespace orvandel::providers::supports {

using contracts::make_provider_error;

MySQLDataReader::MySQLDataReader(std::unique_ptr<detail::ReaderStream> stream) : m_stream(std::move(stream)) {}

MySQLDataReader::~MySQLDataReader() = default;

int MySQLDataReader::get_field_count() const { return static_cast<int>(m_stream->columns.size()); }

const std::vector<model::data::ColumnPtr>& MySQLDataReader::get_columns() const { return m_stream->columns; }

std::string MySQLDataReader::get_name(int index) const { return m_stream->column(index).get_name(); }

model::data::DataType MySQLDataReader::get_data_type(int index) const {
  return m_stream->column(index).get_data_type();
}

bool MySQLDataReader::read() { return m_stream->next(); }

model::data::ValuePtr MySQLDataReader::get_value(int index) const {
  auto type = m_stream->column(index).get_data_type();
  // Goes through get_text so that the index and row checks are made in one place, before the text
  // is converted by column type.
  auto text = get_text(index);
  if (!text) return model::data::ValueNull::create(type);
  return model::data::value_from_stored(type, *text);
}

std::optional<std::string_view> MySQLDataReader::get_text(int index) const {
  // Called for its effect on the index alone, since the raw arrays below have no bounds of their
  // own.
  m_stream->column(index);
  if (!m_stream->row) throw make_provider_error(contracts::PROVIDER_ERROR_NO_ROW, "The data reader has no current row");
  // A null pointer is SQL NULL; an empty string has a pointer and length 0, and gives an empty
  // view.
  if (!m_stream->row[index]) return std::nullopt;
  return std::string_view(m_stream->row[index], m_stream->lengths[index]);
}

contracts::IDataReader::Row MySQLDataReader::get_row() const {
  if (!m_stream->row) throw make_provider_error(contracts::PROVIDER_ERROR_NO_ROW, "The data reader has no current row");
  // Hands out the stream's own arrays without copying, which is why they last no longer than the
  // row.
  return {m_stream->row, m_stream->lengths};
}

void MySQLDataReader::close() { m_stream->finish(); }

bool MySQLDataReader::get_is_closed() const { return m_stream->closed(); }

}  // namespace orvandel::providers::supports
