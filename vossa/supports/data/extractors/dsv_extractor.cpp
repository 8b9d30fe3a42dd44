#include "vossa/supports/data/extractors/dsv_extractor.hpp"

#include <algorithm>

#include <giomm/charsetconverter.h>
#include <giomm/converterinputstream.h>
#include <glibmm/i18n.h>

#include "marnel/data/table_model.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/supports/data/extractors/cell_text.hpp"
#include "vossa/supports/data/extractors/dsv_reader.hpp"
#include "vossa/supports/data/extractors/source_stream.hpp"
#include "vossa/supports/data/extractors/text_sink.hpp"

namespace orvandel::vossa::supports::data::extractors {

using contracts::data::get_option;
using model::data::TableModel;

namespace {

bool is_blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return g_ascii_isspace(c); });
}

std::string short_row(std::size_t values, std::size_t expected) {
  return Glib::ustring::compose(_("the row has %1 values, %2 expected"), values, expected);
}

Glib::RefPtr<TableModel> copy_rows(const TableModel& rows) {
  std::vector<model::data::ColumnPtr> columns;
  for (const auto& column : rows.get_columns()) columns.push_back(column->clone());
  auto copy = TableModel::create_with_columns(columns);
  std::vector<const char*> cells(columns.size());
  std::vector<std::size_t> lengths(columns.size());
  for (guint row = 0; row < rows.get_n_rows(); ++row) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const auto text = rows.get_text_at(i, row);
      cells[i] = text ? (text->data() ? text->data() : "") : nullptr;
      lengths[i] = text ? text->size() : 0;
    }
    copy->append_text_row(cells.data(), lengths.data());
  }
  return copy;
}

}  // namespace

std::shared_ptr<DsvExtractor> DsvExtractor::create(const std::string& file_ext) {
  return std::shared_ptr<DsvExtractor>(new DsvExtractor(file_ext));
}

std::int64_t DsvExtractor::write_export(const TableModel& model, TextSink& sink,
                                        const contracts::data::ProgressCallback& progress) {
  DsvOptions options = DsvOptions::resolve(get_options());
  std::size_t columns = model.get_n_columns();
  std::size_t first = options.transpose ? 1 : 0;
  std::string line;
  if (!options.transpose && options.has_header && !is_later_chunk()) {
    line = options.row_prefix;
    for (std::size_t c = 0; c < columns; ++c) {
      if (c > 0) line += options.column_delimiter;
      options.append_field(line, model.get_columns()[c]->get_name());
    }
    line += options.row_suffix;
    line += options.row_delimiter;
    sink.write(line);
  }
  CellText cells(model);
  guint rows = model.get_n_rows();
  for (guint row = 0; row < rows; ++row) {
    line = options.row_prefix;
    for (std::size_t c = first; c < columns; ++c) {
      if (c > first) line += options.column_delimiter;
      if (auto text = cells.get(c, row)) options.append_field(line, *text);
      else line += options.null_value;
    }
    line += options.row_suffix;
    line += options.row_delimiter;
    sink.write(line);
    report_progress(progress, rows, row + 1, line);
  }
  return rows;
}

Glib::RefPtr<Gio::InputStream> DsvExtractor::open_file() const {
  std::string encoding = get_option(get_options(), "ENCODING", "UTF-8");
  Glib::RefPtr<Gio::CharsetConverter> converter;
  if (encoding != "UTF-8") converter = Gio::CharsetConverter::create("UTF-8", encoding);
  Glib::RefPtr<Gio::InputStream> stream = open_option_file(get_options(), get_stop());
  if (converter) stream = Gio::ConverterInputStream::create(stream, converter);
  return stream;
}

Glib::RefPtr<TableModel> DsvExtractor::load_stream(Glib::RefPtr<Gio::InputStream> stream, int limit) {
  DsvReader reader(stream, DsvOptions::resolve(get_options()));
  std::vector<DsvReader::Field> fields;
  if (!reader.read_row(fields)) {
    stream->close();
    return {};
  }
  std::vector<model::data::ColumnPtr> columns;
  for (std::size_t i = 0; i < fields.size(); ++i)
    columns.push_back(model::data::ColumnModel::create_full(
        reader.get_options().has_header ? fields[i].text : "C" + std::to_string(i), model::data::DataType::STRING));
  auto model = TableModel::create_with_columns(columns);
  std::vector<const char*> cells(columns.size());
  std::vector<std::size_t> lengths(columns.size());
  bool pending = !reader.get_options().has_header;
  std::uint64_t row_number = 0;
  while (pending || reader.read_row(fields)) {
    pending = false;
    ++row_number;
    if (fields.size() < columns.size()) {
      foundation::LoggingService::warning(
          nullptr, "skipped row %llu (line %llu): %s", static_cast<unsigned long long>(row_number),
          static_cast<unsigned long long>(reader.get_row_line()), short_row(fields.size(), columns.size()).c_str());
      continue;
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
      cells[i] = reader.is_null(fields[i]) ? nullptr : fields[i].text.c_str();
      lengths[i] = fields[i].text.size();
    }
    model->append_text_row(cells.data(), lengths.data());
    if (limit > 0 && model->get_n_rows() >= static_cast<guint>(limit)) break;
    if (!row_read(model->get_n_rows(), [&model] { return copy_rows(*model); })) break;
  }
  stream->close();
  return model;
}

StreamExtractor::ImportPlan DsvExtractor::plan_import(Glib::RefPtr<Gio::InputStream> stream,
                                                      const model::meta::MetaTable& table, const Escape& escape) {
  auto reader = std::make_shared<DsvReader>(stream, DsvOptions::resolve(get_options()));
  // The header (or the first row) gives the width every row must have.
  auto first = std::make_shared<std::vector<DsvReader::Field>>();
  bool has_rows = reader->read_row(*first);
  std::size_t width = first->size();
  std::vector<std::string> names;
  auto columns = get_options().find("COLUMNS");
  if (columns != get_options().end()) {
    names = DsvOptions::split(columns->second, ',');
  } else {
    for (std::size_t i = 0; i < first->size(); ++i)
      names.push_back(reader->get_options().has_header ? (*first)[i].text : "C" + std::to_string(i));
  }
  bool pending = has_rows && !reader->get_options().has_header;
  ImportPlan plan;
  plan.statements = std::make_shared<ImportStatements>(table, get_option(get_options(), "ACTION"), names, escape);
  plan.source = [reader, first, pending, width, stream,
                 fields = std::vector<DsvReader::Field>()](ImportRow& row) mutable {
    if (pending) {
      pending = false;
      fields = std::move(*first);
    } else if (!reader->read_row(fields)) {
      stream->close();
      return false;
    }
    // A value without a column would be lost, one missing taken from the next column.
    if (fields.size() != width) {
      row.failure = short_row(fields.size(), width);
      return true;
    }
    row.values.reserve(fields.size());
    for (auto& field : fields) {
      // A blank cell is NULL; a quoted one is the text as written, so that an empty text reads back.
      if (reader->is_null(field) || (!field.quoted && is_blank(field.text))) row.values.emplace_back(std::nullopt);
      else row.values.emplace_back(std::move(field.text));
    }
    return true;
  };
  plan.failure_line = [](std::uint64_t row, const std::string& message) {
    return Glib::ustring::compose("create row failed:%1 -> %2", row, message).raw();
  };
  return plan;
}

}  // namespace orvandel::vossa::supports::data::extractors
