/*
 * Builds the diagram tab from a UI resource, then adds what the code supplies: the notation names
 * and the number ranges of the two size fields.
 */
#include "interface/model/diagram_inspector.hpp"

#include <adwaita.h>

#include "interface/helpers/ui_builder.hpp"
#include "interface/model/model_enums.hpp"

namespace orvandel::interface::model {

DiagramInspector::DiagramInspector()
    : Glib::ObjectBase("OrvandelDiagramInspector"),
      m_builder(helpers::create_builder("/app/gtk/Objects/Model/diagram.ui")) {
  set_child(*Glib::wrap(GTK_WIDGET(get_row("root"))));
  set_size_request(160, -1);
  GtkStringList* names = gtk_string_list_new(nullptr);
  for (int value = 0; value <= 2; ++value) gtk_string_list_append(names, get_enum_notation_name(value).c_str());
  adw_combo_row_set_model(ADW_COMBO_ROW(get_row("notation")), G_LIST_MODEL(names));
  // The combo row holds its own reference to the list, so the one from its creation is dropped.
  g_object_unref(names);
  for (const char* id : {"width", "height"})
    gtk_spin_button_set_adjustment(GTK_SPIN_BUTTON(get_row(id)), gtk_adjustment_new(0, 0, 100, 1, 10, 0));
}

// The builder owns the returned object; callers must not unref it.
GObject* DiagramInspector::get_row(const char* id) const {
  GObject* row = gtk_builder_get_object(m_builder->gobj(), id);
  if (!row) throw helpers::MissingWidget(std::string("missing widget '") + id + "' in the diagram inspector");
  return row;
}

}  // namespace orvandel::interface::model
