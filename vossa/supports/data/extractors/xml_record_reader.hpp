#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <giomm/inputstream.h>

namespace orvandel::vossa::supports::data::extractors {

// Walks an XML document with libxml2's streaming reader and gives its records: after the element
// "RECORDS", every element "RECORD", its attributes and child elements as names and texts (an
// element marked xsi:nil="true", or holding the null text when one is given, is NULL; one marked
// encoding="base64" holds the value's bytes in base64). A document without "RECORDS" throws. The
// stream is read in chunks; no tree is built. Malformed XML throws Glib::Error (domain "default",
// code -1).
class XmlRecordReader {
public:
  XmlRecordReader(Glib::RefPtr<Gio::InputStream> stream, std::optional<std::string> null_text);
  ~XmlRecordReader();
  XmlRecordReader(const XmlRecordReader&) = delete;
  XmlRecordReader& operator=(const XmlRecordReader&) = delete;

  // The next record; false at the end of the document.
  bool read_record(std::vector<std::string>& names, std::vector<std::optional<std::string>>& values);

private:
  struct State;
  bool advance();

  std::unique_ptr<State> m_state;
};

}  // namespace orvandel::vossa::supports::data::extractors
