#include "vossa/supports/data/extractors/xml_extractor.hpp"

#include <map>

#include <glibmm/i18n.h>
#include <libxml/xmlwriter.h>

#include "marnel/data/table_model.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "vossa/supports/data/extractors/cell_text.hpp"
#include "vossa/supports/data/extractors/preview_builder.hpp"
#include "vossa/supports/data/extractors/text_sink.hpp"
#include "vossa/supports/data/extractors/xml_record_reader.hpp"

namespace orvandel::vossa::supports::data::extractors {

using model::data::TableModel;

namespace {

constexpr const char* xsi_namespace = "http://www.w3.org/2001/XMLSchema-instance";

const xmlChar* xml(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }
const xmlChar* xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// The text with each character that `keep` refuses, and each invalid byte, replaced.
template <class Keep> std::string replace_chars(std::string_view text, Keep keep, const char* replacement) {
  std::string out;
  const char* p = text.data();
  const char* end = text.data() + text.size();
  while (p < end) {
    gunichar c = g_utf8_get_char_validated(p, end - p);
    bool valid = c != static_cast<gunichar>(-1) && c != static_cast<gunichar>(-2);
    const char* next = valid ? g_utf8_next_char(p) : p + 1;
    if (valid && keep(c)) out.append(p, next);
    else out += replacement;
    p = next;
  }
  return out;
}

// A name XML accepts (without a namespace prefix): other characters become "_", and "_" goes in
// front of a name that cannot begin with its first character.
std::string xml_name(std::string_view text) {
  std::string name(text);
  if (!name.empty() && xmlValidateNCName(xml(name), 0) == 0) return name;
  name = replace_chars(
      text,
      [](gunichar c) {
        return c < 0x80 ? (g_ascii_isalnum(static_cast<char>(c)) || c == '_' || c == '-' || c == '.')
                        : g_unichar_isalnum(c);
      },
      "_");
  if (name.empty() || !(g_ascii_isalpha(name[0]) || name[0] == '_' || static_cast<unsigned char>(name[0]) >= 0x80))
    name.insert(0, 1, '_');
  return xmlValidateNCName(xml(name), 0) == 0 ? name : "_";
}

bool is_xml_char(gunichar c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// Whether XML 1.0 can hold the text as it is: valid UTF-8 of characters XML allows.
bool is_xml_text(std::string_view text) {
  bool plain = true;
  for (std::size_t i = 0; plain && i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    // Past ASCII the characters are checked one by one (U+FFFE and U+FFFF are refused too).
    if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte >= 0x80) plain = false;
  }
  if (plain) return true;
  const char* p = text.data();
  const char* end = text.data() + text.size();
  while (p < end) {
    gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || !is_xml_char(c)) return false;
    p = g_utf8_next_char(p);
  }
  return true;
}

// The text with every character XML 1.0 cannot hold (and every invalid byte) as U+FFFD; for the
// null text only, which is an option, not data.
std::string xml_text(std::string_view text) {
  if (is_xml_text(text)) return std::string(text);
  return replace_chars(text, is_xml_char, "\xEF\xBF\xBD");
}

std::string base64(std::string_view bytes) {
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string text(encoded);
  g_free(encoded);
  return text;
}

// The text that stands for NULL ("NULL_VALUE"); none when the option is absent.
std::optional<std::string> null_text_of(const contracts::data::OptionMap& options) {
  auto found = options.find("NULL_VALUE");
  if (found == options.end()) return std::nullopt;
  return found->second;
}

// libxml2's text writer over a sink. Its C callbacks keep the sink's error for the caller.
class SinkWriter {
public:
  explicit SinkWriter(TextSink& sink) : m_sink(sink) {
    auto write = [](void* context, const char* buffer, int length) -> int {
      auto* self = static_cast<SinkWriter*>(context);
      try {
        self->m_sink.write(std::string_view(buffer, static_cast<std::size_t>(length)));
        return length;
      } catch (...) {
        self->m_error = std::current_exception();
        return -1;
      }
    };
    auto close = [](void*) -> int { return 0; };
    xmlOutputBufferPtr output = xmlOutputBufferCreateIO(write, close, this, nullptr);
    m_writer = output ? xmlNewTextWriter(output) : nullptr;
    if (!m_writer) {
      if (output) xmlOutputBufferClose(output);
      throw Glib::Error(g_quark_from_static_string("default"), -1, _("could not create the XML writer"));
    }
    xmlTextWriterSetIndent(m_writer, 1);
    xmlTextWriterSetIndentString(m_writer, xml("    "));
  }
  ~SinkWriter() { xmlFreeTextWriter(m_writer); }
  SinkWriter(const SinkWriter&) = delete;
  SinkWriter& operator=(const SinkWriter&) = delete;

  xmlTextWriterPtr get() const { return m_writer; }
  void check() const {
    if (m_error) std::rethrow_exception(m_error);
  }

private:
  TextSink& m_sink;
  xmlTextWriterPtr m_writer = nullptr;
  std::exception_ptr m_error;
};

}  // namespace

std::shared_ptr<XmlExtractor> XmlExtractor::create(const std::string& file_ext) {
  return std::shared_ptr<XmlExtractor>(new XmlExtractor(file_ext));
}

std::int64_t XmlExtractor::write_export(const TableModel& model, TextSink& sink,
                                        const contracts::data::ProgressCallback& progress) {
  const auto& options = get_options();
  std::optional<std::string> null_text = null_text_of(options);
  if (null_text) null_text = xml_text(*null_text);
  bool attributes = contracts::data::get_option(options, "STORAGE") == "attribute";
  bool transpose = contracts::data::get_option_flag(options, "TRANSPOSE", false);

  std::size_t columns = model.get_n_columns();
  std::vector<std::string> names;
  for (std::size_t c = 0; c < columns; ++c)
    names.push_back(transpose ? "row" + std::to_string(c) : xml_name(model.get_columns()[c]->get_name()));

  // The declaration is written here so that it names the encoding as "utf-8".
  sink.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
  SinkWriter writer(sink);
  xmlTextWriterPtr w = writer.get();
  xmlTextWriterStartElement(w, xml("RECORDS"));
  CellText cells(model);
  guint rows = model.get_n_rows();
  for (guint row = 0; row < rows; ++row) {
    std::size_t first = 0;
    if (transpose) {
      auto key = cells.get(0, row);
      xmlTextWriterStartElement(w, xml(xml_name(key ? *key : std::string_view())));
      first = 1;
    } else {
      xmlTextWriterStartElement(w, xml("RECORD"));
    }
    for (std::size_t c = first; c < columns; ++c) {
      auto text = cells.get(c, row);
      // A value XML cannot hold as text goes in base64, marked, so that it reads back unchanged.
      const bool encoded = text && !is_xml_text(*text);
      std::string value = !text ? null_text.value_or(std::string()) : encoded ? base64(*text) : std::string(*text);
      bool is_null = !text && !null_text;
      if (attributes) {
        if (encoded)
          throw Glib::Error(g_quark_from_static_string("default"), -1,
                            Glib::ustring::compose(_("row %1, column %2: the value holds characters that an XML "
                                                     "attribute cannot hold; export it with elements"),
                                                   row + 1, model.get_columns()[c]->get_name()));
        if (!is_null) xmlTextWriterWriteAttribute(w, xml(names[c]), xml(value));
        continue;
      }
      xmlTextWriterStartElement(w, xml(names[c]));
      if (is_null) xmlTextWriterWriteAttributeNS(w, xml("xsi"), xml("nil"), xml(xsi_namespace), xml("true"));
      else if (encoded) xmlTextWriterWriteAttribute(w, xml("encoding"), xml("base64"));
      if (!is_null) xmlTextWriterWriteString(w, xml(value));
      xmlTextWriterEndElement(w);
    }
    xmlTextWriterEndElement(w);
    writer.check();
    report_progress(progress, rows, row + 1, {});
  }
  xmlTextWriterEndElement(w);
  xmlTextWriterEndDocument(w);
  xmlTextWriterFlush(w);
  writer.check();
  return rows;
}

Glib::RefPtr<TableModel> XmlExtractor::load_stream(Glib::RefPtr<Gio::InputStream> stream, int limit) {
  XmlRecordReader reader(stream, null_text_of(get_options()));
  PreviewBuilder preview;
  std::vector<std::string> names;
  std::vector<std::optional<std::string>> values;
  while (reader.read_record(names, values)) {
    preview.add(names, values);
    if (limit > 0 && preview.get_n_rows() >= static_cast<std::size_t>(limit)) break;
    if (!row_read(preview.get_n_rows(), [&preview] { return preview.build(); })) break;
  }
  stream->close();
  return preview.build();
}

StreamExtractor::ImportPlan XmlExtractor::plan_import(Glib::RefPtr<Gio::InputStream> stream,
                                                      const model::meta::MetaTable& table, const Escape& escape) {
  ImportPlan plan;
  plan.statements = std::make_shared<ImportStatements>(table, contracts::data::get_option(get_options(), "ACTION"),
                                                       std::nullopt, escape);
  auto reader = std::make_shared<XmlRecordReader>(stream, null_text_of(get_options()));
  // The export writes a column whose name XML refuses under a repaired name: read it as the column.
  std::map<std::string, std::string> repaired;
  for (const auto& column : table.get_columns()) {
    auto source = column->get_data_text(model::meta::MetaObject::SOURCE);
    if (source && !source->empty() && xml_name(*source) != *source) repaired.emplace(xml_name(*source), *source);
  }
  for (const auto& column : table.get_columns()) {
    // A name that is a source as it stands is never taken for another's repaired form.
    auto source = column->get_data_text(model::meta::MetaObject::SOURCE);
    if (source) repaired.erase(*source);
  }
  plan.source = [reader, stream, repaired = std::move(repaired)](ImportRow& row) {
    if (!reader->read_record(row.names, row.values)) {
      stream->close();
      return false;
    }
    for (auto& name : row.names)
      if (auto found = repaired.find(name); found != repaired.end()) name = found->second;
    return true;
  };
  plan.failure_line = [](std::uint64_t, const std::string& message) { return "import row failed: " + message; };
  return plan;
}

}  // namespace orvandel::vossa::supports::data::extractors
