/*
 * Reads and writes the comma-separated texts that hold memberships, names and privilege states.
 * Nothing is stored between calls: each lookup parses its text again through `items`, and the
 * lists are written back through `join`. Entries that may carry a value are then cut by
 * `name_and_value`, where a missing "=" stays distinct from an empty value. Privilege names go
 * through `upper` on both sides before they are compared, while account names are compared as they
 * stand.
 */
#include "interface/objects/privileges/privilege_texts.hpp"

#include <glib.h>

#include "vossa/helpers/string_helper.hpp"

namespace orvandel::interface::objects {

namespace {

// The comma depends on the text built so far, so leading empty items add none: {"", "a"} gives
// "a". An empty item further on does, {"a", "", "b"} giving "a,,b", which `items` reads back as
// "a" and "b".
std::string join(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : ",") + item;
  return text;
}

// An item "name=value" cut at its last "=" (a name may hold one); no value without "=".
std::pair<std::string, std::optional<std::string>> name_and_value(const std::string& item) {
  const std::size_t equals = item.rfind('=');
  if (equals == std::string::npos) return {item, std::nullopt};
  return {vossa::helpers::StringHelper::trim(item.substr(0, equals)),
          vossa::helpers::StringHelper::trim(item.substr(equals + 1))};
}

}  // namespace

std::vector<std::string> PrivilegeTexts::items(const std::string& text) {
  std::vector<std::string> found;
  std::size_t start = 0;
  // With "a,b" the starts are 0, 2 and then 4, which is past the size 3 and ends the loop. An
  // empty text takes one turn, whose empty item is dropped.
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string item = vossa::helpers::StringHelper::trim(text.substr(start, end - start));
    if (!item.empty()) found.push_back(std::move(item));
    start = end + 1;
  }
  return found;
}

std::string PrivilegeTexts::upper(const std::string& text) {
  // GLib allocates the upper-case copy, so it is copied into `result` before being freed. The
  // length may change, as "ß" becomes "SS".
  gchar* upper = g_utf8_strup(text.c_str(), -1);
  std::string result(upper);
  g_free(upper);
  return result;
}

std::vector<PrivilegeTexts::Membership> PrivilegeTexts::read_memberships(const std::string& text) {
  std::vector<Membership> memberships;
  for (const auto& item : items(text)) {
    auto [name, value] = name_and_value(item);
    // An item without "=" is a membership without the admin option, and so is one whose value is
    // anything but the exact "true". An item such as "=true" has no name and is dropped.
    if (!name.empty()) memberships.push_back({name, value && *value == "true"});
  }
  return memberships;
}

std::string PrivilegeTexts::write_memberships(const std::vector<Membership>& memberships) {
  std::vector<std::string> written;
  for (const auto& membership : memberships)
    written.push_back(membership.name + "=" + (membership.admin ? "true" : "false"));
  return join(written);
}

// A plain member gives false and a missing one gives nothing, so callers must test for a value
// before reading it. Of duplicates the first counts.
std::optional<bool> PrivilegeTexts::membership_of(const std::string& text, const std::string& name) {
  for (const auto& membership : read_memberships(text))
    if (membership.name == name) return membership.admin;
  return std::nullopt;
}

std::vector<std::string> PrivilegeTexts::read_names(const std::string& text) { return items(text); }

std::string PrivilegeTexts::write_names(const std::vector<std::string>& names) { return join(names); }

bool PrivilegeTexts::has_name(const std::string& text, const std::string& name) {
  for (const auto& item : items(text))
    if (item == name) return true;
  return false;
}

bool PrivilegeTexts::same_account(const std::string& left, const std::string& right) {
  return left == right || left + "@" == right || left == right + "@";
}

std::string PrivilegeTexts::state_of(const std::string& text, const std::string& privilege) {
  const std::string wanted = upper(vossa::helpers::StringHelper::trim(privilege));
  for (const auto& item : items(text)) {
    auto [name, value] = name_and_value(item);
    // Bare items are passed over here: "SELECT" alone gives "", while "select=g" gives "G".
    if (value && upper(name) == wanted) return upper(*value);
  }
  return {};
}

// The scan runs to the end because GRANT OPTION may follow the privilege. For "SELECT,INSERT,GRANT
// OPTION" and "select", the first item sets "G", the last sets `option`, and the result is "W". A
// "D" is left as it is.
std::string PrivilegeTexts::object_state(const std::string& text, const std::string& privilege) {
  const std::string wanted = upper(vossa::helpers::StringHelper::trim(privilege));
  std::string state;
  bool option = false;
  for (const auto& item : items(text)) {
    auto [name, value] = name_and_value(item);
    const std::string upper_name = upper(name);
    if (!value && upper_name == "GRANT OPTION") option = true;
    else if (upper_name == wanted && state.empty()) state = value ? upper(*value) : "G";
  }
  return state == "G" && option ? "W" : state;
}

bool PrivilegeTexts::has_privilege(const std::string& text, const std::string& privilege) {
  const std::string wanted = upper(vossa::helpers::StringHelper::trim(privilege));
  for (const auto& item : items(text)) {
    auto [name, value] = name_and_value(item);
    if (upper(name) != wanted) continue;
    if (!value) return true;
    const std::string state = upper(*value);
    // A denied or empty state does not end the search; a later item of the same name can still
    // grant.
    if (state == "G" || state == "W") return true;
  }
  return false;
}

std::vector<std::string> PrivilegeTexts::state_letters(bool with_deny) {
  if (with_deny) return {"", "G", "W", "D"};
  return {"", "G", "W"};
}

// The position is the index in `state_letters`, so both must be asked with the same `with_deny`:
// "D" is 3 with deny and has no position without it.
std::optional<unsigned> PrivilegeTexts::state_position(const std::string& letter, bool with_deny) {
  const auto letters = state_letters(with_deny);
  for (unsigned i = 0; i < letters.size(); ++i)
    if (letters[i] == letter) return i;
  return std::nullopt;
}

}  // namespace orvandel::interface::objects
