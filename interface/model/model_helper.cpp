/*
 * Supports drawing and the file commands of a diagram. The load, save and export commands each
 * build a picker request and pass it to one shared routine, which returns at once and later runs
 * the command's action on the diagram, if it still exists. Failures and dismissals are reported
 * there, and only saving passes them on to its caller. The starting folder for open and save comes
 * from a function installed from outside; the remaining helpers set a colour, measure a line and
 * name enumeration values.
 */
#include "interface/model/model_helper.hpp"

#include <cairo.h>
#include <giomm/error.h>
#include <glibmm/error.h>
#include <glibmm/i18n.h>
#include <pangomm/layout.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/file_picker.hpp"
#include "interface/helpers/weak_object.hpp"
#include "interface/model/diagram.hpp"
#include "interface/model/imodel_file.hpp"
#include "interface/model/model_enums.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::model {

using helpers::FilePicker;
using vossa::foundation::LoggingService;

namespace {
std::function<std::string()>& folder_source() {
  static std::function<std::string()> source;
  return source;
}

// Runs `chosen` with the picked path while the diagram lives; failures and dismissals are
// reported as the model file dialogs report them, and go to `refused` (with the diagram, when it
// still lives).
void pick(Diagram& diagram, const FilePicker::Request& request, const char* failure,
          std::function<void(Diagram&, const std::string&)> chosen,
          std::function<void(Diagram*, const Glib::Error&)> refused = nullptr) {
  // The no-op deleter keeps this reference from owning the diagram, so an open dialog does not
  // prolong its life.
  helpers::WeakObject<Gtk::Widget> weak{Glib::RefPtr<Gtk::Widget>(&diagram, [](Gtk::Widget*) {})};
  FilePicker::open(
      &diagram, request,
      [weak, failure, chosen = std::move(chosen), refused = std::move(refused)](const FilePicker::Answer& answer) {
        auto held = weak.get();
        auto* target = held ? dynamic_cast<Diagram*>(held.get()) : nullptr;
        if (answer.outcome == FilePicker::Outcome::CHOSEN && answer.file) {
          if (target) chosen(*target, answer.file->get_path());
          return;
        }
        // `failure` is kept as a bare pointer until the dialog answers, so it must be a string
        // literal. The log gets it untranslated, the message box translated; callers mark it with
        // N_ for that reason.
        const std::string format = std::string(failure) + ": %s";
        const bool failed = answer.outcome == FilePicker::Outcome::FAILED;
        if (failed) {
          LoggingService::error(nullptr, format.c_str(), answer.message.c_str());
          dialogs::MessageBox::error(target, _(failure), answer.message);
        } else {
          LoggingService::warning(nullptr, format.c_str(), answer.message.c_str());
        }
        // An empty message is replaced by the translated `failure`, so the error always has a text
        // to show.
        if (refused)
          refused(target, Glib::Error(G_IO_ERROR, failed ? G_IO_ERROR_FAILED : G_IO_ERROR_CANCELLED,
                                      answer.message.empty() ? _(failure) : answer.message));
      });
}
}  // namespace

void ModelHelper::set_color(cairo_t* cr, const Gdk::RGBA& color, std::optional<double> factor) {
  g_return_if_fail(cr != nullptr);
  const GdkRGBA* c = color.gobj();
  // The factor scales the colour's own alpha and does not replace it: alpha 0.5 with factor 0.5
  // draws at 0.25.
  const double alpha = factor ? static_cast<double>(c->alpha) * *factor : static_cast<double>(c->alpha);
  cairo_set_source_rgba(cr, c->red, c->green, c->blue, alpha);
}

// The source is asked on every call, so its answer may change between dialogs. The test is needed
// because calling an empty std::function throws.
std::string ModelHelper::model_folder() { return folder_source() ? folder_source()() : std::string(); }

void ModelHelper::set_model_folder_source(std::function<std::string()> source) { folder_source() = std::move(source); }

void ModelHelper::load_model_from_file(Diagram& diagram) {
  FilePicker::Request request{FilePicker::Mode::OPEN, _("Open file"), _("Open"), IModelFile::filters(), model_folder()};
  pick(diagram, request, N_("Failed to open the file"),
       [](Diagram& target, const std::string& path) { target.load_from_file(path); });
}

void ModelHelper::save_model_to_file(Diagram& diagram, Saved saved) {
  FilePicker::Request request{FilePicker::Mode::SAVE, _("Save file"), _("Save"), IModelFile::filters(), model_folder()};
  pick(
      diagram, request, N_("Failed to save the file"),
      [saved](Diagram& target, const std::string& chosen) {
        std::string path = chosen;
        // The length test comes first because size() - 4 would wrap around for shorter names and
        // make compare() throw. The match is case-sensitive: "plan" becomes "plan.ydm", and
        // "plan.YDM" becomes "plan.YDM.ydm".
        if (path.size() < 4 || path.compare(path.size() - 4, 4, ".ydm") != 0) path += ".ydm";
        std::string failure;
        const bool written = target.save_to_file(path, &failure);
        // The callback is optional, and the file has been written by the time this is checked.
        if (!saved) return;
        if (written) saved(&target, nullptr);
        else {
          // Lives only for the duration of the call, so `saved` must copy the error if it wants to
          // keep it.
          const Glib::Error error(G_IO_ERROR, G_IO_ERROR_FAILED, failure);
          saved(&target, &error);
        }
      },
      [saved](Diagram* target, const Glib::Error& error) {
        if (saved) saved(target, &error);
      });
}

void ModelHelper::export_model_to_file(Diagram& diagram) {
  FilePicker::Request request{FilePicker::Mode::SAVE,
                              _("Export model"),
                              _("Save"),
                              {{_("All files"), {"*.svg", "*.png", "*.pdf"}},
                               {_("SVG - Scalable Vector Graphics"), {"*.svg"}},
                               {_("PNG - Portable Network Graphics"), {"*.png"}},
                               {_("PDF - Portable Document Format"), {"*.pdf"}}},
                              FilePicker::special_dir(G_USER_DIRECTORY_DOCUMENTS)};
  // The path goes on exactly as picked; unlike saving, no suffix is added here.
  pick(diagram, request, N_("Failed to save the file"),
       [](Diagram& target, const std::string& path) { target.export_file(path); });
}

double ModelHelper::get_line_height(const Glib::RefPtr<Pango::Layout>& layout) {
  g_return_val_if_fail(layout, 0);
  Pango::Rectangle ink, logical;
  if (layout->get_line_count() > 0) {
    layout->get_line(0)->get_extents(ink, logical);
    // Pango measures in units of 1/1024 pixel, and the integer division drops the fraction: 17920
    // units give 17, not 17.5.
    return logical.get_height() / PANGO_SCALE;
  }
  int width = 0, height = 0;
  // Without any line, the height of the whole layout stands in.
  layout->get_size(width, height);
  return height / PANGO_SCALE;
}

std::string ModelHelper::enum_line_edge_style(int value) { return get_enum_arrow_name(value); }

// The first name is spelled differently from the one in get_enum_notation_name, so the two are
// separate strings to translate.
std::string ModelHelper::enum_notation_type(int value) {
  switch (value) {
    case 0: return _("Crow's foot");
    case 1: return _("IDEF1X");
    case 2: return _("UML");
    default: return "";
  }
}

}  // namespace orvandel::interface::model
