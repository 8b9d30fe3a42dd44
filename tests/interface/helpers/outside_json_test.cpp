// Every reader of JSON from outside the process, fed texts nested around the deepest the program
// reads, with and without the comments the parser's scanner also reads. A reader either takes the
// text or refuses it as broken; none ends the program.
#include <functional>
#include <string>
#include <vector>

#include <glibmm/error.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "interface/assistant/answer_object.hpp"
#include "interface/assistant/request_stream.hpp"
#include "interface/business/app_version.hpp"
#include "interface/business/subscribe_timeline.hpp"
#include "interface/helpers/http_helper.hpp"
#include "interface/intellisense/json_file.hpp"
#include "interface/objects/pages/itable_page.hpp"
#include "interface/setting/server_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/meta/db_object.hpp"
#include "tests/support/temp_folder.hpp"
#include "vossa/helpers/json_guard.hpp"

namespace orvandel::interface::outside_json_test {
namespace {

using vossa::helpers::JsonGuard;

// A reader given the document's text; true when it took the document's own members.
struct Reader {
  // Shown in the failure message, to tell which reader disagreed.
  const char* name;
  // The document with `extra` (", member": value) added to its root object.
  std::function<std::string(const std::string& extra)> document;
  // Must answer false for a refused text, in whatever way the reader itself reports a refusal: an
  // exception, an empty result or a null.
  std::function<bool(const std::string& text)> takes;
};

// Whether `read` returned without throwing Glib::Error.
bool returns(const std::function<void()>& read) {
  // Only Glib::Error counts as a refusal. An exception of another type passes through and fails
  // the test, so a fault is not mistaken for a refused text.
  try {
    read();
    return true;
  } catch (const Glib::Error&) {
    return false;
  }
}

// Holds the folder for the readers that want a file and builds the table of readers. Some entries
// capture the fixture itself, so the table must not outlive it.
class OutsideJsonTest : public ::testing::Test {
protected:
  // Runs `read` on `text` written to a file of the fixture's folder.
  bool from_file(const std::string& text, const std::function<void(const std::string&)>& read) {
    // One file name serves every call. Each write replaces the text before it, and it happens
    // outside the guarded call, so a failed write is not counted as a refusal by the reader.
    const std::string path = Glib::build_filename(m_folder.path(), "outside.json");
    Glib::file_set_contents(path, text);
    return returns([&] { read(path); });
  }

  // Each document puts the extra member just before the root's closing brace: with ', "deep":
  // [[]]' the update answer becomes {"version": "9.9.9", "deep": [[]]}. Where a result is at hand,
  // the reader is judged by the document's own value and not just by having returned.
  std::vector<Reader> readers() {
    return {
        {"the provider's model list",
         [](const std::string& extra) { return R"({"data": [{"id": "m1"}])" + extra + "}"; },
         [](const std::string& text) {
           // There is no guard around this call, so a refusal has to show as a list other than the
           // single m1; an exception would fail the test.
           return helpers::HttpHelper::parse_models(text) == std::vector<std::string>{"m1"};
         }},
        {"the provider's error body",
         [](const std::string& extra) { return R"({"error": {"message": "boom"})" + extra + "}"; },
         [](const std::string& text) { return assistant::RequestStream::error_message(text) == "boom"; }},
        {"a streamed answer chunk",
         [](const std::string& extra) {
           return R"({"id": "a1", "choices": [{"index": 0, "delta": {"content": "hi"}}])" + extra + "}";
         },
         [](const std::string& text) {
           const auto piece = assistant::AnswerObject::read(text);
           // A refused chunk is reported in the failure text, so both sides are checked: no
           // failure, and the choices were really seen.
           return piece.failure.empty() && piece.has_choices;
         }},
        {"the update answer", [](const std::string& extra) { return R"({"version": "9.9.9")" + extra + "}"; },
         [](const std::string& text) {
           // Declared outside the guarded call so that the parsed version can still be examined
           // after it, including the case of a null result.
           std::shared_ptr<business::AppVersion> version;
           return returns([&] { version = business::AppVersion::parse(text); }) && version &&
                  version->version == "9.9.9";
         }},
        {"the feed", [](const std::string& extra) { return R"({"broadcasts": [])" + extra + "}"; },
         [](const std::string& text) { return returns([&] { business::SubscribeTimeline::parse(text); }); }},
        {"the feed's cache file", [](const std::string& extra) { return R"({"broadcasts": [])" + extra + "}"; },
         [this](const std::string& text) {
           // Loading from the cache file is judged only by whether it throws.
           return from_file(text, [](const std::string& path) { business::SubscribeTimeline::load(path); });
         }},
        {"the designer's paste of rows", [](const std::string& extra) { return R"({"COLUMN": [])" + extra + "}"; },
         [](const std::string& text) {
           // The parsed rows are dropped; returning without an error is what counts as taking the
           // text.
           return returns(
               [&] { objects::ITablePage::rows_from_json(::orvandel::model::meta::DbObject::COLUMN, text); });
         }},
        {"orvandel.json", [](const std::string& extra) { return R"({"general": {})" + extra + "}"; },
         [this](const std::string& text) {
           return from_file(text, [](const std::string& path) { setting::UserSetting::create()->load(path); });
         }},
        {"servers.json", [](const std::string& extra) { return R"({"servers": [])" + extra + "}"; },
         [this](const std::string& text) {
           return from_file(text, [](const std::string& path) { setting::ServerSetting::create()->load(path); });
         }},
        {"the completion lists", [](const std::string& extra) { return R"({"keywords": [])" + extra + "}"; },
         [this](const std::string& text) {
           return from_file(text, [](const std::string& path) {
             JsonNode* root = intellisense::JsonFile::parse(path);
             // This reader reports a refusal as null, so it is turned into the exception that
             // from_file understands.
             if (!root) throw Glib::Error(G_FILE_ERROR, G_FILE_ERROR_INVAL, "not read");
             // The caller owns the parsed root and has to release it.
             json_node_unref(root);
           });
         }},
    };
  }

  // Made anew with the fixture for each test, and used by from_file for its one file.
  tests::TempFolder m_folder{"orvandel-outside-json"};
};

TEST_F(OutsideJsonTest, EachReaderTakesWhatTheParserReadsSafelyAndRefusesTheRest) {
  // Each document's root object is one level; its extra member nests the rest.
  const auto deep = [](int depth) { return std::string(depth - 1, '[') + std::string(depth - 1, ']'); };
  // One way of placing the nested value in the document, together with whether a reader may accept
  // it at all.
  struct Form {
    const char* name;
    std::function<std::string(const std::string& nested)> extra;
    // False for the forms with comments, which must be refused at every depth, even a shallow one.
    bool plain;
  };
  // The second form has brackets, a comment opening and an escaped quote inside a string; none of
  // them may count as nesting or start a comment. In the last form the nested value stands between
  // two single quotes that belong to comments: a check that took them for string quotes would not
  // count the brackets between them.
  const Form forms[] = {
      {"plain", [](const std::string& nested) { return ", \"deep\": " + nested; }, true},
      {"quotes, slashes and brackets in strings",
       [](const std::string& nested) { return ", \"note\": \"it's a/b /* \\\"[[{{\", \"deep\": " + nested; }, true},
      {"a /* */ comment", [](const std::string& nested) { return ", /* [[[ */ \"deep\": " + nested; }, false},
      {"a / / comment holding a quote",
       [](const std::string& nested) { return ", \"deep\": /'/ " + nested + " /'/ 1"; }, false},
  };
  for (const auto& reader : readers()) {
    // A depth of 3 gives the value [[]], two arrays inside the root object. DEEPEST itself must
    // still be read and one more must be refused, which catches a limit that is off by one; 100000
    // is far past what a reader that recurses per level may have stack for.
    for (const int depth : {JsonGuard::DEEPEST - 1, JsonGuard::DEEPEST, JsonGuard::DEEPEST + 1, 100000}) {
      for (const auto& form : forms) {
        const std::string text = reader.document(form.extra(deep(depth)));
        // Both conditions are needed: a plain form and a depth within the limit. The comparison
        // works both ways, so a reader that refuses too much fails just as one that accepts too
        // much.
        const bool readable = form.plain && depth <= JsonGuard::DEEPEST;
        EXPECT_EQ(reader.takes(text), readable) << reader.name << ", depth " << depth << ", " << form.name;
      }
    }
  }
}

}  // namespace
}  // namespace orvandel::interface::outside_json_test
