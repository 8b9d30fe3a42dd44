#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gdkmm/pixbuf.h>
#include <glibmm/refptr.h>

#include "interface/model/node.hpp"

namespace orvandel::interface::model {

class Canvas;
using NodeList = std::vector<NodePtr>;

// The canvas and the clipboard of the display. Copied nodes go on the clipboard as the live node
// objects themselves, a value only this process can read; a paste takes, in this order of
// preference, nodes, a picture or text.
class ModelClipboard {
public:
  ModelClipboard() = delete;

  // The canvas's focused nodes.
  static void copy_nodes(Canvas& canvas);
  static void copy_text(Canvas& canvas, const std::string& text);
  static void copy_image(Canvas& canvas, const Glib::RefPtr<Gdk::Pixbuf>& image);
  // Whether the clipboard of `canvas`'s display offers nodes, a picture or text.
  static bool node_pasteable(Canvas& canvas);
  // Reads the clipboard and pastes into the canvas when the read completes (if it still exists); a
  // failed read is logged ("Read clipboard fail: %s").
  static void paste(Canvas& canvas, int flag);

  // The type of the node list value on the clipboard.
  static GType node_list_type();

  // The last copies made.
  static const std::string& last_text();
  static const NodeList& last_nodes();
};

}  // namespace orvandel::interface::model
