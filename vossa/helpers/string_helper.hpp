#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvandel::vossa::helpers {

// Static text operations on UTF-8 strings and string lists.
//
// A `case_sensitive` flag of true compares bytes exactly; false compares both sides after full
// Unicode upper-casing (search_array alone folds ASCII letters only). Searches try the elements in
// list order and stop at the first success; an index that is not found is -1.
class StringHelper {
public:
  using Strings = std::vector<std::string>;
  // Values are absent for a "key" piece that carries no "=".
  using StringMap = std::map<std::string, std::optional<std::string>>;

  struct Difference {
    Strings common;
    Strings only_in_first;
    Strings only_in_second;
  };

  StringHelper() = delete;

  static int search_array(const Strings& array, const std::string& needle, bool case_sensitive);
  static int search_array_prefix(const Strings& array, const std::string& needle, bool case_sensitive);
  static int search_array_prefix_count(const Strings& array, const std::string& needle, bool case_sensitive);
  static int search_array_suffix(const Strings& array, const std::string& needle, bool case_sensitive);
  static int search_array_suffix_count(const Strings& array, const std::string& needle, bool case_sensitive);

  static bool prefix_with_array(const std::string& text, const Strings& array, bool case_sensitive);
  static bool suffix_with_array(const std::string& text, const Strings& array, bool case_sensitive);
  static bool contains_array(const std::string& text, const Strings& array, bool case_sensitive);
  // The byte position of the first element (in list order) that occurs in `text`, -1 when none
  // does; without case sensitivity the position is in the upper-cased text.
  static int index_with_array(const std::string& text, const Strings& array, bool case_sensitive);

  // Replaces, in list order, every occurrence of old_texts[i] by new_texts[i]; later pairs see the
  // output of earlier ones. Lists of different lengths are a caller error (empty result).
  static std::string replace_array(const std::string& text, const Strings& old_texts, const Strings& new_texts);
  // Elements compared after stripping white space; see the source for which side is stripped.
  static Difference diff_array(const Strings& first, const Strings& second);

  // The text without the ASCII white space at both ends.
  static std::string strip(const std::string& text);
  // `chars` is the body of a regular-expression character class ("0-9", "\\s" work); a class that
  // does not compile leaves the text unchanged.
  static std::string trim_chars(const std::string& text, const std::string& chars);
  // The text without ASCII white space at either end.
  static std::string trim(const std::string& text);
  // Every run of `chars` becomes `replacement`, in which \0 stands for the run.
  static std::string replace_chars(const std::string& text, const std::string& chars, const std::string& replacement);
  // Each run of word characters and apostrophes in lower case, its first character upper-cased.
  static std::string proper_case(const std::string& text);

  // "key=value" pairs joined by `delimiter`; an absent value writes the key alone.
  static std::string stringify_data(const StringMap& data, const std::string& delimiter);
  // The reverse: pieces between delimiters, each split at its first "="; empty pieces are skipped
  // and a repeated key keeps its last value.
  static StringMap arraify_data(const std::string& text, const std::string& delimiter);
};

}  // namespace orvandel::vossa::helpers
