/*
 * Pulls an XML document through libxml2's text reader and hands out one record per read_record
 * call as parallel lists of names and values. The nested State is shared by the C callbacks and
 * the methods: the callbacks fill it from the stream and leave failures in it, and advance() turns
 * those into exceptions once control is back in C++. Since read_record keeps its place in the
 * reader's cursor, records come in document order and cannot be reread.
 */
#include "vossa/supports/data/extractors/xml_record_reader.hpp"

#include <cstring>

#include <glibmm/i18n.h>
#include <libxml/xmlreader.h>

namespace orvandel::vossa::supports::data::extractors {

namespace {

constexpr const char* xsi_namespace = "http://www.w3.org/2001/XMLSchema-instance";

// A Glib::Error needs a quark for its domain; the literal passed to g_quark_from_static_string
// must live as long as the program, which a string literal does.
Glib::Error xml_error(const Glib::ustring& message) {
  return Glib::Error(g_quark_from_static_string("default"), -1, message);
}

// CDATA and whitespace-only nodes count as text, so a value made of blanks alone or split over
// several nodes is not lost.
bool is_text_node(int type) {
  return type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA || type == XML_READER_TYPE_WHITESPACE ||
         type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE;
}

}  // namespace

// Lives on the heap behind a unique_ptr because libxml2 keeps its raw address as the callback
// context; the address must stay the same as long as the reader exists.
struct XmlRecordReader::State {
  Glib::RefPtr<Gio::InputStream> stream;
  std::optional<std::string> null_text;
  xmlTextReaderPtr reader = nullptr;
  std::string error;
  std::exception_ptr read_error;
  // Set by the first RECORDS element and kept across calls, so later calls go straight to looking
  // for RECORD.
  bool in_records = false;
};

XmlRecordReader::XmlRecordReader(Glib::RefPtr<Gio::InputStream> stream, std::optional<std::string> null_text)
    : m_state(std::make_unique<State>()) {
  m_state->stream = std::move(stream);
  m_state->null_text = std::move(null_text);
  auto read = [](void* context, char* buffer, int length) -> int {
    auto* state = static_cast<State*>(context);
    // An exception must not unwind through libxml2's C frames, so it is parked here, -1 tells the
    // parser that reading failed, and advance() rethrows it.
    try {
      return static_cast<int>(state->stream->read(buffer, static_cast<gsize>(length)));
    } catch (...) {
      state->read_error = std::current_exception();
      return -1;
    }
  };
  // Nothing to close here: the stream is held by the RefPtr in State and released with it.
  auto close = [](void*) -> int { return 0; };
  m_state->reader = xmlReaderForIO(read, close, m_state.get(), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
  if (!m_state->reader) throw xml_error(_("load xml document failed."));
  xmlTextReaderSetStructuredErrorHandler(
      m_state->reader,
      [](void* context, xmlErrorPtr error) {
        auto* state = static_cast<State*>(context);
        // Warnings are ignored and the first error is kept, since later ones are often mere
        // consequences of it.
        if (!error || error->level < XML_ERR_ERROR || !state->error.empty()) return;
        try {
          std::string message = error->message ? error->message : "";
          while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
          state->error = Glib::ustring::compose(_("XML syntax error at line %1: %2"), error->line, message);
        } catch (...) {
          state->error = "XML syntax error";
        }
      },
      m_state.get());
}

XmlRecordReader::~XmlRecordReader() {
  // The reader goes first, while the State its callbacks point to still exists; m_state itself is
  // destroyed after this body.
  if (m_state->reader) xmlFreeTextReader(m_state->reader);
}

// Moves the cursor one node on. Nodes parsed before a fault are still delivered, so a caller may
// receive some records before the exception comes.
bool XmlRecordReader::advance() {
  int result = xmlTextReaderRead(m_state->reader);
  if (result == 1) return true;
  // Checked before the parser's own message: a failed stream read can also look like broken XML,
  // and the original exception names the real cause.
  if (m_state->read_error) std::rethrow_exception(m_state->read_error);
  if (result < 0 || !m_state->error.empty())
    throw xml_error(m_state->error.empty() ? Glib::ustring(_("load xml document failed."))
                                           : Glib::ustring(m_state->error));
  return false;
}

bool XmlRecordReader::read_record(std::vector<std::string>& names, std::vector<std::optional<std::string>>& values) {
  names.clear();
  values.clear();
  xmlTextReaderPtr r = m_state->reader;
  auto name_of = [r] { return reinterpret_cast<const char*>(xmlTextReaderConstName(r)); };
  while (advance()) {
    if (xmlTextReaderNodeType(r) != XML_READER_TYPE_ELEMENT) continue;
    if (!m_state->in_records) {
      m_state->in_records = std::strcmp(name_of(), "RECORDS") == 0;
      continue;
    }
    if (std::strcmp(name_of(), "RECORD") != 0) continue;

    // Depth and emptiness are taken while the cursor is on the element itself, because the
    // attribute walk below moves it.
    int depth = xmlTextReaderDepth(r);
    bool empty = xmlTextReaderIsEmptyElement(r) == 1;
    if (xmlTextReaderMoveToFirstAttribute(r) == 1) {
      do {
        const xmlChar* uri = xmlTextReaderConstNamespaceUri(r);
        // Namespace declarations and xsi attributes are markup, not columns. In a do-while,
        // continue jumps to the condition, so the walk still moves on.
        if (xmlTextReaderIsNamespaceDecl(r) == 1 ||
            (uri && std::strcmp(reinterpret_cast<const char*>(uri), xsi_namespace) == 0))
          continue;
        names.emplace_back(name_of());
        const xmlChar* value = xmlTextReaderConstValue(r);
        std::string text = value ? reinterpret_cast<const char*>(value) : "";
        if (m_state->null_text && text == *m_state->null_text) values.emplace_back(std::nullopt);
        else values.emplace_back(std::move(text));
      } while (xmlTextReaderMoveToNextAttribute(r) == 1);
      xmlTextReaderMoveToElement(r);
    }
    // A self-closed element has no end node; waiting for one would run into the following records.
    if (empty) return true;
    while (advance()) {
      int type = xmlTextReaderNodeType(r);
      if (type == XML_READER_TYPE_END_ELEMENT && xmlTextReaderDepth(r) == depth) break;
      // Direct children only: for a RECORD at depth 1, columns are the elements at depth 2.
      if (type != XML_READER_TYPE_ELEMENT || xmlTextReaderDepth(r) != depth + 1) continue;
      names.emplace_back(name_of());
      // Attributes are read before the text, as advance() leaves this element behind. The returned
      // strings are owned here and need xmlFree.
      xmlChar* nil = xmlTextReaderGetAttributeNs(r, reinterpret_cast<const xmlChar*>("nil"),
                                                 reinterpret_cast<const xmlChar*>(xsi_namespace));
      bool is_nil = nil && std::strcmp(reinterpret_cast<const char*>(nil), "true") == 0;
      xmlFree(nil);
      xmlChar* encoding = xmlTextReaderGetAttribute(r, reinterpret_cast<const xmlChar*>("encoding"));
      bool is_base64 = encoding && std::strcmp(reinterpret_cast<const char*>(encoding), "base64") == 0;
      xmlFree(encoding);
      std::string text;
      if (xmlTextReaderIsEmptyElement(r) != 1) {
        // Gathers the text of nested elements too: <a>x<b>y</b>z</a> gives "xyz". The depth test
        // keeps the end of <b> from closing <a>.
        while (advance()) {
          int inner = xmlTextReaderNodeType(r);
          if (inner == XML_READER_TYPE_END_ELEMENT && xmlTextReaderDepth(r) == depth + 1) break;
          if (is_text_node(inner)) text += reinterpret_cast<const char*>(xmlTextReaderConstValue(r));
        }
      }
      // NULL wins over base64, and the null text is compared with the text as it stands in the
      // document, before decoding.
      if (is_nil || (m_state->null_text && text == *m_state->null_text)) {
        values.emplace_back(std::nullopt);
      } else if (is_base64) {
        // A value XML cannot hold as text: its bytes were written in base64.
        gsize length = 0;
        guchar* bytes = g_base64_decode(text.c_str(), &length);
        // The length is passed along because decoded bytes may contain NUL: "AAE=" gives the two
        // bytes 00 01.
        values.emplace_back(std::string(reinterpret_cast<const char*>(bytes), length));
        g_free(bytes);
      } else {
        values.emplace_back(std::move(text));
      }
    }
    return true;
  }
  // A document of other records would import nothing and look like an empty one.
  if (!m_state->in_records) throw xml_error(_("the document has no RECORDS element: no record could be read"));
  return false;
}

}  // namespace orvandel::vossa::supports::data::extractors
