#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvandel::providers::supports {

// The members of a connection text: "NAME=value;" one after the other. A value in braces may hold
// ";", "=" and "{", with "}" written twice ("PASSWORD={a;b}}c};" is "a;b}c"); a plain value runs to
// the next ";". Names are matched without regard to letter case; the first of two equal names wins.
class ConnectionText {
public:
  static ConnectionText parse(std::string_view text);

  std::optional<std::string> get(std::string_view name) const;
  bool has(std::string_view name) const { return get(name).has_value(); }
  const std::vector<std::pair<std::string, std::string>>& get_members() const { return m_members; }

private:
  std::vector<std::pair<std::string, std::string>> m_members;
};

}  // namespace orvandel::providers::supports
