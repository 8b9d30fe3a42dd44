#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interface/helpers/file_picker.hpp"

namespace orvandel::tests {

// Stands in for the native file dialog while it lives: keeps every request and answers the latest
// one when the test says so.
class FilePickerStub {
public:
  using FilePicker = interface::helpers::FilePicker;

  FilePickerStub() {
    FilePicker::set_opener([this](const FilePicker::Request& request, FilePicker::Callback callback) {
      m_requests.push_back(request);
      m_pending = std::move(callback);
    });
  }
  ~FilePickerStub() { FilePicker::set_opener(nullptr); }
  FilePickerStub(const FilePickerStub&) = delete;
  FilePickerStub& operator=(const FilePickerStub&) = delete;

  const std::vector<FilePicker::Request>& requests() const { return m_requests; }
  // The latest request (an empty one when none came, so a failed step cannot crash the run).
  FilePicker::Request last() const { return m_requests.empty() ? FilePicker::Request{} : m_requests.back(); }
  void clear() { m_requests.clear(); }

  // Answers the pending request with a chosen file (`path`), or with a dismissal or failure.
  void answer(FilePicker::Outcome outcome, const std::string& path, const std::string& message = {}) {
    ASSERT_TRUE(m_pending) << "no picker is open";
    auto callback = std::move(m_pending);
    m_pending = nullptr;
    callback({outcome, path.empty() ? Glib::RefPtr<Gio::File>() : Gio::File::create_for_path(path), message});
  }

  static std::vector<std::string> filter_names(const FilePicker::Request& request) {
    std::vector<std::string> names;
    for (const auto& filter : request.filters) names.push_back(filter.name);
    return names;
  }

private:
  std::vector<FilePicker::Request> m_requests;
  FilePicker::Callback m_pending;
};

}  // namespace orvandel::tests
