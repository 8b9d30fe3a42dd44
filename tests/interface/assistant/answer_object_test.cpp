/*
 * Runs a table of JSON texts through the fast reader, the general reader and the combined read,
 * then compares the resulting objects field by field. The general reader's result is the reference
 * for the other two. Each row also fixes whether the fast reader takes its text, so a needless
 * refusal fails the test just as a wrong acceptance does.
 */
#include "interface/assistant/answer_object.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvandel::interface::assistant::answer_object_test {
namespace {

// Two failures match when both are empty or both are not; their texts may differ and are printed
// on a mismatch. The size check is an ASSERT because the loop indexes both vectors by the same
// counter. It returns from this helper alone, so the caller still goes on to its next row.
void expect_same(const AnswerObject& a, const AnswerObject& b) {
  EXPECT_EQ(a.raw, b.raw);
  EXPECT_EQ(a.failure.empty(), b.failure.empty()) << a.failure << " | " << b.failure;
  EXPECT_EQ(a.has_choices, b.has_choices);
  EXPECT_EQ(a.id, b.id);
  EXPECT_EQ(a.model, b.model);
  EXPECT_EQ(a.has_model, b.has_model);
  EXPECT_EQ(a.created, b.created);
  ASSERT_EQ(a.choices.size(), b.choices.size());
  for (std::size_t i = 0; i < a.choices.size(); ++i) {
    EXPECT_EQ(a.choices[i].role, b.choices[i].role);
    EXPECT_EQ(a.choices[i].content, b.choices[i].content);
    EXPECT_EQ(a.choices[i].reasoning, b.choices[i].reasoning);
    EXPECT_EQ(a.choices[i].finish, b.choices[i].finish);
    EXPECT_EQ(a.choices[i].goes_on, b.choices[i].goes_on);
  }
}

struct Case {
  const char* name;
  std::string chunk;
  // Whether the fast path reads it itself.
  bool quick;
};

// Every object reads as the general JSON parser reads it, whichever path takes it.
TEST(AnswerObject, ReadsAsTheGeneralParser) {
  // A true flag does not mean a usable answer: an error object without choices, or members of the
  // wrong type, are still read quickly. False covers valid JSON too, such as a NUL escape or a
  // repeated member, besides text that is cut short or not UTF-8.
  const std::vector<Case> cases = {
      {"delta",
       R"J({"id":"c1","object":"chunk","created":1700000000,"model":"m","choices":[{"index":0,"delta":{"content":"SELECT 1;"},"finish_reason":null}]})J"
       "\n\n",
       true},
      {"stop", R"J({"id":"c1","choices":[{"delta":{"role":"assistant","content":"."},"finish_reason":"stop"}]})J",
       true},
      {"whole message",
       R"J({"id":"x","model":"m","choices":[{"message":{"role":"system","content":"hi"},"finish_reason":"length"}]})J",
       true},
      {"reasoning only", R"J({"choices":[{"delta":{"reasoning_content":"think"}}]})J", true},
      {"members of other types",
       R"J({"id":5,"model":null,"created":"now","choices":[{"delta":{"role":7,"content":["a"],"reasoning_content":{}},"finish_reason":3}]})J",
       true},
      {"delta no object",
       R"J({"choices":[{"delta":"x","message":{"content":"m"}},{"delta":{"content":"d"},"message":{"content":"m"}},2,{"other":1}]})J",
       true},
      {"no choices", R"J({"error":{"message":"bad key","code":401}})J", true},
      {"choices no array", R"J({"id":"a","choices":{"delta":{}}})J", true},
      {"empty choices", R"J({"id":"a","choices":[]})J", true},
      {"escapes", R"J({"choices":[{"delta":{"content":"a\nb\t\"q\" \\ \/ \u00e9 \ud83d\ude00 é \b\f\r"}}]})J", true},
      {"numbers skipped",
       R"J({"created":-12,"choices":[{"logprobs":{"p":[-0.5,1e-05,2E+3,0]},"delta":{"content":"x"}}],"usage":{"t":true,"f":false}})J",
       true},
      {"nested unknowns", R"J({"x":{"y":[[{"z":[]}]]},"choices":[{"delta":{"content":"x","tool_calls":[{"a":{}}]}}]})J",
       true},
      {"NUL escape", R"J({"choices":[{"delta":{"content":"a\u0000b"}}]})J", false},
      {"lone surrogate", R"J({"choices":[{"delta":{"content":"\ud800"}}]})J", false},
      {"repeated member", R"J({"choices":[{"delta":{"content":"a","content":"b"}}]})J", false},
      {"created as fraction", R"J({"created":1.5,"choices":[]})J", false},
      {"created as boolean", R"J({"created":true,"choices":[]})J", false},
      {"root array", R"J([{"choices":[]}])J", false},
      {"cut short", R"J({"id":"a","choices":[{"delta":)J", false},
      {"trailing text", R"J({"choices":[]} x)J", false},
      {"empty", "", false},
      {"invalid UTF-8", "{\"choices\":[{\"delta\":{\"content\":\"\xff\"}}]}", false},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    AnswerObject quick;
    EXPECT_EQ(AnswerObject::read_quickly(each.chunk, quick), each.quick);
    const AnswerObject general = AnswerObject::read_generally(each.chunk);
    // After a refusal the quick object is not compared, so nothing here fixes what a refused read
    // leaves in it.
    if (each.quick) expect_same(quick, general);
    expect_same(AnswerObject::read(each.chunk), general);
  }
}

}  // namespace
}  // namespace orvandel::interface::assistant::answer_object_test
