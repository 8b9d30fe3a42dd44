#pragma once

#include <string>

namespace orvandel::tests {

// A folder of its own under the temporary folder, removed with everything in it (links are removed,
// never followed).
class TempFolder {
public:
  // `prefix` begins the folder's name.
  explicit TempFolder(const std::string& prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return m_path; }
  // The path of `name` inside the folder.
  std::string file(const std::string& name) const;

private:
  std::string m_path;
};

}  // namespace orvandel::tests
