#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "interface/model/node.hpp"

namespace orvandel::interface::model {

class Canvas;
using NodeList = std::vector<NodePtr>;

// The document a model file carries as "content.json": {"version": ..., "nodes": [...]}, one object
// per node in drawing order, each written and read by the node itself.
class Serialization {
public:
  Serialization() = delete;

  // Writes the document of `nodes` to `filename`, indented by 4 blanks; throws Glib::Error. A backup
  // names the model file it stands for in `source` (the member "source").
  static void save(const NodeList& nodes, const std::string& filename, const std::string& source = {});
  // Reads `filename` and appends its nodes to `nodes`, each initialised on `canvas`; relative
  // picture names are read from `image_folder`. Throws Glib::Error; on a failure nothing is added.
  // Returns the document's "source" (empty when it has none).
  static std::string load(NodeList& nodes, Canvas* canvas, const std::string& filename,
                          const std::string& image_folder = {});
  // The same for a document already read into memory; `name` is the file a failure names.
  static std::string load_document(NodeList& nodes, Canvas* canvas, std::string_view text,
                                   const std::string& image_folder = {}, const std::string& name = "content.json");
  // The same document as text, indented by 2 blanks.
  static std::string save_as_text(const NodeList& nodes);
  // Appends the nodes of the text; a non-zero x (y) moves the group's left (top) edge there.
  static void load_from_text(NodeList& nodes, Canvas* canvas, const std::string& nodes_json, int x, int y);

  // The document of `nodes` with `indent` blanks per level.
  static std::string to_text(const NodeList& nodes, unsigned indent, const std::string& source = {});
  // One node from its object: made by its "kind", initialised on `canvas` at (-1, -1) and loaded,
  // taking what Node::read_ahead gave for the object when it is given.
  static NodePtr read_node(ContentValue object, Canvas* canvas, const std::string& image_folder,
                           const std::shared_ptr<::orvandel::model::meta::MetaObject>& ahead = nullptr);
  // A copy of `source` through its file form, initialised on `canvas`; a picture without a file goes
  // with it. Null when the copy cannot be read back.
  static NodePtr copy_node(Node& source, Canvas* canvas, const std::string& image_folder);

private:
  static NodeList read_text(std::string_view text, Canvas* canvas, const std::string& image_folder,
                            const std::string& name, std::string* source = nullptr);
};

}  // namespace orvandel::interface::model
