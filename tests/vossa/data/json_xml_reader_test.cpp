// JSON and XML read back what they write, keep every digit and every character, take records by
// name, and report malformed documents as errors.

#include <glibmm/error.h>
#include <gtest/gtest.h>

#include "tests/vossa/data/data_test_support.hpp"
#include "vossa/supports/data/extractors/json_extractor.hpp"
#include "vossa/supports/data/extractors/xml_extractor.hpp"

namespace orvandel::vossa::supports::data::extractors::json_xml_reader_test {
namespace {

using model::data::DataType;
using tests::data::Cell;
using tests::data::cells_of;
using tests::data::make_model;
using tests::data::names_of;

// Row 1 holds extremes, row 2 zeros and empty texts beside nulls, row 3 mostly nulls.
// 18446744073709551615 would turn into 18446744073709551616 if a reader passed it through a
// double, so it must travel as text. The bytes cell needs its explicit length of 2, because its
// first byte is a NUL that would end a C string.
Glib::RefPtr<model::data::TableModel> typed_model() {
  return make_model(
      {{"id", DataType::UBIGINT},
       {"amount", DataType::DECIMAL},
       {"ratio", DataType::DOUBLE},
       {"text"},
       {"when", DataType::DATETIME},
       {"bytes", DataType::LARGE_BINARY},
       {"flag", DataType::TINYINT}},
      {{"18446744073709551615", "12345678901234567890123456789012345.123456789012345678901234567890", "1e+100",
        "quote \" backslash \\ <&> \x01 tab\t cr\r lf\n ünï 😀", "2024-02-29 23:59:59.123456", std::string("\0\xff", 2),
        "-128"},
       {"0", "-0.000000000000000000000000000001", "0.1", "", std::nullopt, "", std::nullopt},
       {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "0000-00-00 00:00:00", std::nullopt, "0"}});
}

// Binary values travel as their hexadecimal text (as their to_string() gives it), so the cells read
// back are the cells written; XML carries the text with U+0001 in base64.
template <class Extractor> void expect_round_trip() {
  auto extractor = Extractor::create("x");
  auto model = typed_model();
  std::string text;
  // The return value is the number of rows written, here the three of typed_model().
  ASSERT_EQ(extractor->export_to_text(*model, text), 3);
  auto read = extractor->load_from_text(text);
  // An ASSERT, since the reader can return a null model and the next lines dereference it.
  ASSERT_TRUE(read) << text;
  EXPECT_EQ(names_of(*read), names_of(*model));
  // Cells are compared as optional texts, so an empty text that comes back as null fails here, as
  // in row 2.
  EXPECT_EQ(cells_of(*read), cells_of(*model)) << text;
}

TEST(JsonXmlRoundTrip, EveryDigitAndCharacterComesBack) {
  // An ASSERT that fails inside the helper returns from the helper only, so XML is still tried
  // after a JSON failure.
  expect_round_trip<JsonExtractor>();
  expect_round_trip<XmlExtractor>();
}

TEST(JsonReader, PreviewTakesMembersByNameAndKeepsTheirText) {
  auto extractor = JsonExtractor::create("json");
  // Columns stand in the order their names first appear, whatever order a later record uses. The
  // element 7 is not an object and gives no row, so four elements make three rows. 2.50 keeps its
  // last zero, and the nested object loses its blanks but keeps its escapes as written.
  auto model = extractor->load_from_text(
      R"([{"a": 1, "b": 2.50}, {"b": "x", "a": true, "c": null}, 7, {"c": {"k": [1, "\u00e9\ud83d\ude00"]}}])");
  ASSERT_TRUE(model);
  EXPECT_EQ(names_of(*model), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(cells_of(*model),
            (std::vector<std::vector<Cell>>{{"1", "2.50", std::nullopt},
                                            {"true", "x", std::nullopt},
                                            {std::nullopt, std::nullopt, R"({"k":[1,"\u00e9\ud83d\ude00"]})"}}));
  // An array without records is no error: the result is a null model.
  EXPECT_FALSE(extractor->load_from_text(" [ ] "));
}

TEST(JsonReader, MalformedDocumentsAreErrors) {
  auto extractor = JsonExtractor::create("json");
  // Among these are an object where an array is expected, a comma with nothing after it, a number
  // with a leading zero, a second array after the first and an empty document.
  for (const char* text : {"{\"a\": 1}", "[{\"a\": 1}", "[{\"a\": 1},]", "[{\"a\": 01}]", "[{\"a\": \"x}]",
                           "[{\"a\" 1}]", "[{\"a\": tru}]", "[] []", "[{\"a\": \"\\q\"}]", ""}) {
    try {
      extractor->load_from_text(text);
      ADD_FAILURE() << "no error for " << text;
    } catch (const Glib::Error& error) {
      // The domain tells a JSON error from other Glib errors; a bare EXPECT_THROW could not check
      // it.
      EXPECT_EQ(error.domain(), g_quark_from_static_string("JSON")) << text;
    }
  }
  try {
    extractor->load_from_text("{\"a\": [1]}");
  } catch (const Glib::Error& error) {
    EXPECT_STREQ(error.what(), "invalid json format: object array not exist.");
  }
}

TEST(XmlReader, RecordsByNameFromAnyLayout) {
  auto extractor = XmlExtractor::create("xml");
  // Fields may be child elements or attributes. An empty element or attribute is an empty text,
  // while xsi:nil or a field the record lacks is null.
  auto model = extractor->load_from_text(
      "<?xml version=\"1.0\"?><RECORDS><RECORD><a>1</a><b/></RECORD>"
      "<RECORD b=\"x &amp; y\" c=\"\"/>"
      "<RECORD><b><![CDATA[<raw>]]></b><a xsi:nil=\"true\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"/>"
      "</RECORD></RECORDS>");
  ASSERT_TRUE(model);
  EXPECT_EQ(names_of(*model), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(cells_of(*model),
            (std::vector<std::vector<Cell>>{
                {"1", "", std::nullopt}, {std::nullopt, "x & y", ""}, {std::nullopt, "<raw>", std::nullopt}}));
  // A transposed export has no RECORD elements.
  EXPECT_FALSE(extractor->load_from_text("<RECORDS><id><row1>1</row1></id></RECORDS>"));
  // Records under another root are not taken for an empty document.
  EXPECT_THROW(extractor->load_from_text("<rows><RECORD a=\"1\"/></rows>"), Glib::Error);
}

TEST(XmlReader, MalformedDocumentsAreErrors) {
  auto extractor = XmlExtractor::create("xml");
  // In turn: a tag closed out of order, an attribute without quotes, an empty document and an
  // entity that is never declared.
  for (const char* text : {"<RECORDS><RECORD><a>1</RECORD></RECORDS>", "<RECORDS><RECORD a=1/></RECORDS>", "",
                           "<RECORDS><RECORD><a>&undefined;</a></RECORD></RECORDS>"}) {
    EXPECT_THROW(extractor->load_from_text(text), Glib::Error) << text;
  }
}

TEST(XmlWriter, NamesAndTextsAreMadeSafe) {
  auto extractor = XmlExtractor::create("xml");
  // Each column pairs a name with a text. A space or "<" in a name becomes "_", and a name
  // starting with a digit gets "_" in front.
  auto model = make_model({{"full name"}, {"1st"}, {"ok_name"}, {"a<b"}}, {{"x\x01y", "\xff", "<&>\"'", "é"}});
  std::string text;
  extractor->export_to_text(*model, text);
  // Texts XML cannot hold go in base64 instead of losing their characters.
  EXPECT_NE(text.find("<full_name encoding=\"base64\">eAF5</full_name>"), std::string::npos) << text;
  // The byte 0xFF cannot occur in UTF-8, so this text needs base64 although it holds no control
  // character.
  EXPECT_NE(text.find("<_1st encoding=\"base64\">/w==</_1st>"), std::string::npos) << text;
  EXPECT_NE(text.find("<ok_name>&lt;&amp;&gt;&quot;'</ok_name>"), std::string::npos) << text;
  EXPECT_NE(text.find("<a_b>é</a_b>"), std::string::npos) << text;
  auto read = extractor->load_from_text(text);
  ASSERT_TRUE(read);
  // The original names are not restored: "full name" comes back as full_name. Code that matches
  // columns by name after a round trip has to expect the changed form.
  EXPECT_EQ(names_of(*read), (std::vector<std::string>{"full_name", "_1st", "ok_name", "a_b"}));
}

}  // namespace
}  // namespace orvandel::vossa::supports::data::extractors::json_xml_reader_test
