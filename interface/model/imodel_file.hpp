#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "interface/helpers/file_picker.hpp"
#include "interface/model/node.hpp"

namespace orvandel::interface::model {

class Canvas;
using NodeList = std::vector<NodePtr>;

// A model file as a diagram uses it: read into nodes, written from them, and a working folder
// beside the file that lives while the model is open. The application registers what makes one
// (the archive of a "*.ydm" file), so that the drawing code knows no file format.
class IModelFile {
public:
  using Opener = std::function<std::shared_ptr<IModelFile>(const std::string& path)>;

  virtual ~IModelFile() = default;

  // The nodes of the file, initialised on `canvas`; `source` receives the model file a backup
  // stands for. Throws Glib::Error; the working folder is untouched then.
  virtual NodeList load(Canvas* canvas, std::string* source = nullptr) = 0;
  // Writes the nodes into the file. A backup names the model file it stands for in `source`.
  // Throws Glib::Error.
  virtual void save(const NodeList& nodes, const std::string& source = {}) = 0;
  // Removes the working folder; nothing when there is none.
  virtual void close() = 0;
  virtual bool is_opened() const = 0;
  virtual std::string get_file_path() const = 0;
  // Where the model's own pictures are read from while it is open.
  virtual std::string get_working_folder() const = 0;

  // The model file at `path`, by the registered opener. Throws Glib::Error when none is registered.
  static std::shared_ptr<IModelFile> open(const std::string& path);
  static void set_opener(Opener opener);
  // "Orvandel model files" (*.ydm), then "All files".
  static std::vector<helpers::FilePicker::Filter> filters();
};

}  // namespace orvandel::interface::model
