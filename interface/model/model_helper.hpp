#pragma once

#include <functional>
#include <optional>
#include <string>

#include <gdkmm/rgba.h>
#include <glibmm/refptr.h>

namespace Glib {
class Error;
}

typedef struct _cairo cairo_t;

namespace Pango {
class Layout;
}

namespace orvandel::interface::model {

class Diagram;

// Small services the model drawing and the model file commands share: the drawing colour of a
// node, the open, save and export dialogs of a diagram, and display names.
class ModelHelper {
public:
  ModelHelper() = delete;

  // Sets `color` as the source of `cr`, its alpha multiplied by `factor` when one is given.
  static void set_color(cairo_t* cr, const Gdk::RGBA& color, std::optional<double> factor = std::nullopt);

  // The open dialog ("*.ydm" first), starting in the model folder of the current workspace's
  // connection; the chosen file is loaded into the diagram. Returns at once.
  static void load_model_from_file(Diagram& diagram);
  // How a save through the dialog ended: no error when the file was written; G_IO_ERROR_CANCELLED
  // when the dialog was dismissed. The diagram is null when it went meanwhile.
  using Saved = std::function<void(Diagram* diagram, const Glib::Error* error)>;

  // The save dialog; ".ydm" is appended to a name that does not end in it, and the diagram is saved
  // there (which makes it the diagram's file). `saved` hears once the dialog answered and the write
  // ended.
  static void save_model_to_file(Diagram& diagram, Saved saved = nullptr);
  // The export dialog (SVG, PNG, PDF), starting in the documents folder; the suffix picks the format.
  static void export_model_to_file(Diagram& diagram);
  // The folder "Model" of the current workspace's connection, where the open and save dialogs
  // start; empty (the dialog's own choice) until the shell names a source.
  static std::string model_folder();
  static void set_model_folder_source(std::function<std::string()> source);

  // Height of the layout's first line in pixels.
  static double get_line_height(const Glib::RefPtr<Pango::Layout>& layout);
  static std::string enum_line_edge_style(int value);
  static std::string enum_notation_type(int value);
};

}  // namespace orvandel::interface::model
