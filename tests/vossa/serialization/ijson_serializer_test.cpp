/*
 * Checks how IJsonSerializer turns an object's properties into JSON members and back. to_json()
 * and from_json() wrap the json-glib builder, generator and parser, so a test deals only with text
 * and objects. Sample covers the value kinds, Empty the case with nothing to write, and Server a
 * real profile. Reading is lenient: members that are unknown, read-only or of the wrong kind do
 * not fail but are skipped or give a fallback value.
 */
#include "vossa/contracts/serialization/ijson_serializer.hpp"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <json-glib/json-glib.h>

#include "marnel/setting/server.hpp"
#include "tests/vossa/serialization/sample_object.hpp"

namespace orvandel::tests::ijson_serializer_test {
namespace {

using model::core::Object;
using vossa::contracts::serialization::IJsonSerializer;

// Gives back the one reference that a json-glib constructor returns. unique_ptr does not call it
// for null.
struct GObjectDeleter {
  void operator()(gpointer p) const { g_object_unref(p); }
};
template <class T> using GPtr = std::unique_ptr<T, GObjectDeleter>;

std::string to_json(const Object& object) {
  GPtr<JsonBuilder> builder(json_builder_new());
  // serialize_properties() writes only the members, so the enclosing object must be opened before
  // it and closed after it.
  json_builder_begin_object(builder.get());
  IJsonSerializer::serialize_properties(builder.get(), object);
  json_builder_end_object(builder.get());
  GPtr<JsonGenerator> generator(json_generator_new());
  JsonNode* root = json_builder_get_root(builder.get());
  json_generator_set_root(generator.get(), root);
  // The builder hands over its root and the generator keeps a copy of it, so this reference has to
  // be dropped here.
  json_node_unref(root);
  gchar* text = json_generator_to_data(generator.get(), nullptr);
  // Copied into a string because the generator's buffer must be released with g_free.
  std::string result = text;
  g_free(text);
  return result;
}

// Returns void because ASSERT_TRUE needs that. When the text does not parse, only this helper is
// left, and the calling test goes on with the object unchanged. The text must hold a JSON object
// at its root.
void from_json(const std::string& text, Object& object) {
  GPtr<JsonParser> parser(json_parser_new());
  ASSERT_TRUE(json_parser_load_from_data(parser.get(), text.c_str(), -1, nullptr)) << text;
  // The root node belongs to the parser, which therefore has to live until the properties are
  // read.
  IJsonSerializer::deserialize_properties(json_node_get_object(json_parser_get_root(parser.get())), object);
}

Glib::DateTime utc(int year, int month, int day, int hour, int minute, double seconds) {
  return Glib::DateTime::create_utc(year, month, day, hour, minute, seconds);
}

TEST(JsonSerializer, WritesEveryKindInDeclarationOrder) {
  Sample sample;
  sample.m_owner = "ada";
  sample.set_flag(true);
  sample.set_small(-5);
  sample.set_byte(250);
  sample.set_count(-70000);
  sample.set_ucount(4000000000u);
  sample.set_lcount(-1);
  sample.set_ulcount(7);
  sample.set_big(std::numeric_limits<long long>::min());
  sample.set_ubig(1ull << 63);
  sample.set_shade(Shade::NEGATIVE);
  // Flags are written as an unsigned number: 1 + 2147483648 gives 2147483649, where a signed
  // 32-bit value would be negative.
  sample.set_mode(static_cast<Mode>(static_cast<unsigned>(Mode::BOLD) | static_cast<unsigned>(Mode::HIGH)));
  // 0.5 and 2.25 are exact in binary, so their texts can be compared literally.
  sample.set_ratio(0.5f);
  sample.set_line_width(2.25);
  sample.set_label("a \"quoted\" text");
  sample.set_stamp(utc(2024, 3, 1, 10, 20, 30));
  sample.set_tags({"x", "y"});

  // The read-only "serial" and the containers are not written; an object property is written as a
  // diagnostic text only, so its value is not compared here.
  std::string json = to_json(sample);
  // JSON integers are signed 64-bit here, so 1ull << 63 appears as the lowest negative number, the
  // same text as "big". The head stops at the opening quote of "related", whose text is not fixed.
  std::string expected_head =
      R"({"owner":"ada","flag":true,"small":-5,"byte":250,"count":-70000,"ucount":4000000000,)"
      R"("lcount":-1,"ulcount":7,"big":-9223372036854775808,"ubig":-9223372036854775808,"shade":-3,)"
      R"("mode":2147483649,"ratio":0.5,"line-width":2.25,"label":"a \"quoted\" text",)"
      R"("stamp":"2024-03-01T10:20:30Z","tags":["x","y"],"related":")";
  EXPECT_EQ(json.substr(0, expected_head.size()), expected_head);
  EXPECT_EQ(json.find("serial"), std::string::npos);
  EXPECT_EQ(json.find("notes"), std::string::npos);
  // The final s matters, since "count" and "ucount" are written.
  EXPECT_EQ(json.find("counts"), std::string::npos);
}

// Uses the ends of the integer ranges, where a wrong width or sign would change the value on the
// way through the text.
TEST(JsonSerializer, RoundTripKeepsEveryValue) {
  Sample source;
  source.m_owner = "ada";
  source.set_flag(true);
  source.set_small(-128);
  source.set_byte(255);
  source.set_count(std::numeric_limits<int>::min());
  source.set_ucount(std::numeric_limits<unsigned>::max());
  source.set_lcount(std::numeric_limits<long>::min());
  source.set_ulcount(std::numeric_limits<unsigned long>::max());
  source.set_big(std::numeric_limits<long long>::max());
  // Written as -9223372036854775803 and turned back into the unsigned value when read.
  source.set_ubig((1ull << 63) + 5);
  source.set_shade(Shade::DARK);
  source.set_mode(Mode::HIGH);
  // 0.1 has no exact binary form, so the text must hold enough digits to give back the same float
  // and the same double.
  source.set_ratio(0.1f);
  source.set_line_width(0.1);
  source.set_label("żółw ✓");
  // A quarter second and an offset with minutes, both of which the text has to keep.
  source.set_stamp(Glib::DateTime::create(Glib::TimeZone::create("+05:30"), 2023, 12, 31, 23, 59, 58.25));
  source.set_tags({"", "two", "three"});

  Sample target;
  from_json(to_json(source), target);
  EXPECT_EQ(target.m_owner, "ada");
  EXPECT_EQ(target.get_flag(), true);
  EXPECT_EQ(target.get_small(), -128);
  EXPECT_EQ(target.get_byte(), 255);
  EXPECT_EQ(target.get_count(), std::numeric_limits<int>::min());
  EXPECT_EQ(target.get_ucount(), std::numeric_limits<unsigned>::max());
  EXPECT_EQ(target.get_lcount(), std::numeric_limits<long>::min());
  EXPECT_EQ(target.get_ulcount(), std::numeric_limits<unsigned long>::max());
  EXPECT_EQ(target.get_big(), std::numeric_limits<long long>::max());
  EXPECT_EQ(target.get_ubig(), (1ull << 63) + 5);
  EXPECT_EQ(target.get_shade(), Shade::DARK);
  EXPECT_EQ(target.get_mode(), Mode::HIGH);
  EXPECT_EQ(target.get_ratio(), 0.1f);
  EXPECT_EQ(target.get_line_width(), 0.1);
  EXPECT_EQ(target.get_label(), "żółw ✓");
  ASSERT_TRUE(target.get_stamp());
  EXPECT_TRUE(target.get_stamp().equal(source.get_stamp()));
  // equal() compares only the moment in time, so the offset needs a check of its own.
  EXPECT_EQ(target.get_stamp().get_utc_offset(), source.get_stamp().get_utc_offset());
  EXPECT_EQ(target.get_tags(), source.get_tags());
}

TEST(JsonSerializer, DateTimeTexts) {
  struct Case {
    Glib::DateTime value;
    const char* text;
  };
  // A null date gives an empty text. Six digits of fraction appear only when there is a fraction,
  // UTC is written as Z, and an offset of whole hours leaves out its minutes: -07, but +05:30.
  const Case cases[] = {
      {Glib::DateTime(), ""},
      {utc(2024, 1, 2, 3, 4, 5), "2024-01-02T03:04:05Z"},
      {utc(2024, 1, 2, 3, 4, 5.5), "2024-01-02T03:04:05.500000Z"},
      {Glib::DateTime::create(Glib::TimeZone::create("-07:00"), 2024, 1, 2, 3, 4, 5), "2024-01-02T03:04:05-07"},
      {Glib::DateTime::create(Glib::TimeZone::create("+05:30"), 2024, 1, 2, 3, 4, 5), "2024-01-02T03:04:05+05:30"},
  };
  for (const auto& c : cases) {
    Sample sample;
    sample.set_stamp(c.value);
    std::string json = to_json(sample);
    EXPECT_NE(json.find(std::string("\"stamp\":\"") + c.text + "\""), std::string::npos) << json;
  }
}

TEST(JsonSerializer, ReadingMembers) {
  struct Case {
    const char* name;
    const char* json;
    std::function<void(const Sample&)> check;
  };
  // Members are applied in text order, with underscore and dash taken as equal in names. Integers
  // keep only their low bits: 300 is 256 + 44 and gives 44, 4294967297 is 2^32 + 1 and gives 1,
  // and -1 becomes the largest unsigned value of its width. A wrong kind resets a scalar to zero,
  // but leaves a list as it was.
  const Case cases[] = {
      {"underscore and dash name one property, the later member wins", R"({"line_width":1.5,"line-width":2.5})",
       [](const Sample& s) { EXPECT_EQ(s.get_line_width(), 2.5); }},
      {"underscore spelling alone", R"({"line_width":1.5})",
       [](const Sample& s) { EXPECT_EQ(s.get_line_width(), 1.5); }},
      {"class never reaches a property", R"({"class":"Other","label":"kept"})",
       [](const Sample& s) { EXPECT_EQ(s.get_label(), "kept"); }},
      {"unknown and read-only members are ignored", R"({"nothing":1,"serial":"changed"})",
       [](const Sample& s) { EXPECT_EQ(s.get_serial(), "read-only"); }},
      {"integers are cut to the property's width", R"({"small":300,"byte":-1,"count":4294967297,"ucount":-1})",
       [](const Sample& s) {
         EXPECT_EQ(s.get_small(), 44);
         EXPECT_EQ(s.get_byte(), 255);
         EXPECT_EQ(s.get_count(), 1);
         EXPECT_EQ(s.get_ucount(), 4294967295u);
       }},
      {"a negative number sets the high bit of an unsigned 64-bit property", R"({"ubig":-9223372036854775808})",
       [](const Sample& s) { EXPECT_EQ(s.get_ubig(), 1ull << 63); }},
      {"null string reads as empty", R"({"label":null})", [](const Sample& s) { EXPECT_EQ(s.get_label(), ""); }},
      {"a member of another kind gives that kind's zero", R"({"count":"abc","flag":"yes","label":{"a":1}})",
       [](const Sample& s) {
         EXPECT_EQ(s.get_count(), 0);
         EXPECT_FALSE(s.get_flag());
         EXPECT_EQ(s.get_label(), "");
       }},
      {"a date-time without offset is UTC", R"({"stamp":"2024-05-06T07:08:09"})",
       [](const Sample& s) {
         // The checks below need a date that is not null; on failure only this lambda returns.
         ASSERT_TRUE(s.get_stamp());
         EXPECT_EQ(s.get_stamp().get_utc_offset(), 0);
         EXPECT_TRUE(s.get_stamp().equal(utc(2024, 5, 6, 7, 8, 9)));
       }},
      {"a date-time that does not parse is null", R"({"stamp":"yesterday"})",
       [](const Sample& s) { EXPECT_FALSE(s.get_stamp()); }},
      {"a member that is no array keeps the current list", R"({"tags":"a"})",
       [](const Sample& s) { EXPECT_EQ(s.get_tags(), std::vector<std::string>{"before"}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sample sample;
    // Starting values that differ from the fallbacks, so that a property reset by the reader can
    // be told from one it left alone.
    sample.set_label("before");
    sample.set_tags({"before"});
    sample.set_flag(true);
    sample.set_stamp(utc(2000, 1, 1, 0, 0, 0));
    from_json(c.json, sample);
    c.check(sample);
  }
}

TEST(JsonSerializer, ObjectPropertyIsKeptWithAWarning) {
  Sample sample;
  auto related = std::make_shared<Sample>();
  sample.set_related(related);
  // Capture covers just the read, and GetCapturedStderr() has to follow, as it ends the capture
  // and returns the text.
  testing::internal::CaptureStderr();
  from_json(R"({"related":"something"})", sample);
  std::string log = testing::internal::GetCapturedStderr();
  // Still the same pointer: text cannot stand for an object, so the reader warns and leaves the
  // property.
  EXPECT_EQ(sample.get_related(), related);
  EXPECT_NE(log.find("Type: related -> "), std::string::npos) << log;
}

// Has one property without a setter and one container, the two sorts that are not written. It does
// not derive from IJsonSerializer, whose functions take any Object.
struct Empty : Object {
  ORVANDEL_OBJECT_CLASS
  std::vector<std::string> m_items;
  int get_size() const { return 3; }
};
const model::core::ClassInfo& Empty::class_info() {
  static const model::core::ClassInfo info = model::core::ClassBuilder<Empty>("OrvandelTestsEmpty")
                                                 .property("size", &Empty::get_size)
                                                 .container("items", &Empty::m_items)
                                                 .build();
  return info;
}

TEST(JsonSerializer, NoWritablePropertiesWriteNoMembers) { EXPECT_EQ(to_json(Empty()), "{}"); }

TEST(JsonSerializer, ServerProfileRoundTrip) {
  // The source gets a provider and the target below does not, so whatever the provider sets must
  // also travel through the JSON.
  auto source = model::setting::Server::create_with_provider("MySQL");
  source->set_title("Production");
  source->set_host("db.example.org");
  source->set_port(3307);
  source->set_username("admin");
  source->set_password("c2VjcmV0");
  source->set_databases({"shop", "audit"});
  source->set_ssh_using(true);
  source->set_ssh_port(2222);
  source->set_http_auth(true);
  source->set_ssl_mode("verify-full");

  std::string json = to_json(*source);
  // Members are named with dashes, though the C++ setter is set_ssh_using.
  EXPECT_NE(json.find(R"("ssh-using":true)"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("port":3307)"), std::string::npos) << json;

  auto target = model::setting::Server::create();
  from_json(json, *target);
  // Writing the target again compares the written properties in one step, including those this
  // test never sets.
  EXPECT_EQ(to_json(*target), json);
  EXPECT_EQ(target->get_uuid(), source->get_uuid());
  EXPECT_EQ(target->get_databases(), source->get_databases());
  EXPECT_EQ(target->get_ssh_port(), 2222);
}

}  // namespace
}  // namespace orvandel::tests::ijson_serializer_test
