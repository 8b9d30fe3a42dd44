#pragma once

#include <memory>
#include <string>

#include "vossa/foundation/async.hpp"

namespace orvandel::interface::contracts {

// A page whose unsaved content is backed up into the connection's AutoSave folder when its
// workspace closes, and restored when the workspace reopens.
class IRecoverable {
public:
  virtual ~IRecoverable() = default;

  // Writes the unsaved content to a new file in `auto_save_path`; the result is the file's full path,
  // or an empty text when nothing could be written (the page logs "Failed to cache content: %s").
  virtual void backup_async(const std::string& auto_save_path,
                            vossa::foundation::AsyncCallback<std::string> callback) = 0;
  virtual std::string backup_finish(const std::shared_ptr<vossa::foundation::AsyncResult<std::string>>& result) = 0;
  // Loads the file into the page, sets its modified flag to `dirty` and emits the worksheet's "changed".
  virtual void restore_async(const std::string& filename, bool dirty,
                             vossa::foundation::AsyncCallback<void> callback) = 0;
  virtual void restore_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result) = 0;

  // Writes `content` to a new file "<prefix><MMDDHHMMSS><extension>" in `folder` (created 0700 when
  // missing) and returns its path. Two pages backed up within one second must not share a file, so
  // the name is claimed exclusively ("-2", "-3", ... before the extension when taken); the content
  // goes to a temporary file of mode 0600 first and is moved into place whole. Throws Glib::Error
  // (G_FILE_ERROR) when the file cannot be written.
  static std::string write_backup(const std::string& folder, const std::string& prefix, const std::string& extension,
                                  const std::string& content);
  // Completes a backup: `path` when given, else `content` written as write_backup does (a failure
  // is logged "Failed to cache content: %s" and gives an empty path); the callback runs from the
  // main loop.
  static void complete_backup(std::string path, const std::string& folder, const std::string& prefix,
                              const std::string& content, vossa::foundation::AsyncCallback<std::string> callback);
};

}  // namespace orvandel::interface::contracts
