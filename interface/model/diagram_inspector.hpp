#pragma once

#include <glibmm/refptr.h>

#include "interface/helpers/foreign_widget.hpp"

namespace Gtk {
class Builder;
}

namespace orvandel::interface::model {

// The "Diagram" tab of the inspector: the model's name, notation, size in pages and two display
// switches. Nothing reads them yet: the rows are there, and editing them changes nothing.
class DiagramInspector : public helpers::AdwBinBase {
public:
  DiagramInspector();

  GObject* get_row(const char* id) const;

private:
  Glib::RefPtr<Gtk::Builder> m_builder;
};

}  // namespace orvandel::interface::model
