/*
 * Holds one vendor's name with two word lists, shared through a shared pointer; callers fill the
 * lists in place through the non-const getters.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace orvandel::interface::intellisense {

// One vendor's keywords and built-in functions, as intellisense.json lists them.
class VendorSetting {
public:
  static std::shared_ptr<VendorSetting> create() { return std::make_shared<VendorSetting>(); }

  const std::string& get_vendor() const { return m_vendor; }
  void set_vendor(const std::string& vendor) { m_vendor = vendor; }
  // Edits reach the stored list directly, without sorting or a check for duplicates; growing it
  // can invalidate references to its elements.
  std::vector<std::string>& get_keywords() { return m_keywords; }
  const std::vector<std::string>& get_keywords() const { return m_keywords; }
  std::vector<std::string>& get_functions() { return m_functions; }
  const std::vector<std::string>& get_functions() const { return m_functions; }

private:
  std::string m_vendor;
  std::vector<std::string> m_keywords;
  std::vector<std::string> m_functions;
};

}  // namespace orvandel::interface::intellisense
