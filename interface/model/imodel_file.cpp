/*
 * Keeps one process-wide factory for model files and opens paths through it, so a factory must be
 * registered with set_opener before the first call to open.
 */
#include "interface/model/imodel_file.hpp"

#include <utility>

#include <glibmm/error.h>
#include <glibmm/i18n.h>

namespace orvandel::interface::model {

namespace {
// A function-local static is built at first use, whatever the initialisation order.
IModelFile::Opener& opener() {
  static IModelFile::Opener kept;
  return kept;
}
}  // namespace

std::shared_ptr<IModelFile> IModelFile::open(const std::string& path) {
  if (!opener()) throw Glib::Error(G_FILE_ERROR, G_FILE_ERROR_FAILED, "No model file support for " + path);
  return opener()(path);
}

void IModelFile::set_opener(Opener made) { opener() = std::move(made); }

std::vector<helpers::FilePicker::Filter> IModelFile::filters() {
  return {{_("Orvandel model files"), {"*.ydm"}}, {_("All files"), {"*.*"}}};
}

}  // namespace orvandel::interface::model
