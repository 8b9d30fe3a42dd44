/*
 * Reads a streamed result through a ReaderStream, which holds the columns, the current row and its
 * lengths. A call to read() advances the stream, and the value getters then work on the row it
 * left there. Text is a view into that row, while get_value builds a value object from the same
 * text.
 */
#include "qandro/supports/my_sql_data_reader.hpp"

#include "marnel/data/ivalue_factory.hpp"
#include "marnel/data/value_null.hpp"
#include "qandro/contracts/provider_error.hpp"
#include "qandro/supports/my_sql_reader_stream.hpp"

namespace orvandel::providers::supports {

using contracts::make_provider_error;

MySqlDataReader::MySqlDataReader(std::unique_ptr<detail::ReaderStream> stream) : m_stream(std::move(stream)) {}

MySqlDataReader::~MySqlDataReader() = default;

int MySqlDataReader::get_field_count() const { return static_cast<int>(m_stream->columns.size()); }

const std::vector<model::data::ColumnPtr>& MySqlDataReader::get_columns() const { return m_stream->columns; }

std::string MySqlDataReader::get_name(int index) const { return m_stream->column(index).get_name(); }

model::data::DataType MySqlDataReader::get_data_type(int index) const {
  return m_stream->column(index).get_data_type();
}

bool MySqlDataReader::read() { return m_stream->next(); }

model::data::ValuePtr MySqlDataReader::get_value(int index) const {
  // The type is taken first because a NULL value carries its column's type too.
  auto type = m_stream->column(index).get_data_type();
  auto text = get_text(index);
  if (!text) return model::data::ValueNull::create(type);
  return model::data::value_from_stored(type, *text);
}

std::optional<std::string_view> MySqlDataReader::get_text(int index) const {
  // The returned column is dropped: the call is there for its handling of the index, ahead of the
  // unchecked array accesses below.
  m_stream->column(index);
  if (!m_stream->row)
    throw make_provider_error(contracts::PROVIDER_ERROR_NO_ROW, "The data reader has no current row");
  if (!m_stream->row[index]) return std::nullopt;
  // The length comes from the stream, not from a terminator, so zero bytes inside a value are kept
  // and an empty text stays distinct from NULL.
  return std::string_view(m_stream->row[index], m_stream->lengths[index]);
}

void MySqlDataReader::close() { m_stream->finish(); }

bool MySqlDataReader::get_is_closed() const { return m_stream->closed(); }

}  // namespace orvandel::providers::supports
