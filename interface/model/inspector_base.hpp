#pragma once

#include <string>

#include <glibmm/refptr.h>

#include "interface/helpers/foreign_widget.hpp"
#include "interface/model/iinspect.hpp"

typedef struct _GtkBuilder GtkBuilder;
typedef struct _GtkEditable GtkEditable;
typedef struct _GtkEntry GtkEntry;
typedef struct _GtkSpinButton GtkSpinButton;
typedef struct _GtkFontButton GtkFontButton;
typedef struct _AdwComboRow AdwComboRow;

namespace Gtk {
class Builder;
}

namespace orvandel::interface::model {

// A property page of the inspector, built from the template of one node family: rows for the
// node's name and geometry, its style, and the few properties of its own class. Every edit in a row
// is written into the bound node at once, redraws it and marks the model modified; showing a node
// writes nothing back.
//
// Rows are found by their template ids; a page has the rows its template has.
class InspectorBase : public helpers::AdwBinBase, public IInspect {
public:
  const NodePtr& get_node() const { return m_node; }

  // Keeps the node; when it is of the page's family, shows it in the rows.
  void bind(const NodePtr& node) override;
  void release() override { m_node.reset(); }

  // The shared change handlers, each writing one value into the node (public for the tests and
  // for templates that connect them).
  void node_name_change_handler(GtkEditable* editable);
  void left_value_change_handler(GtkEditable* editable);
  void top_value_change_handler(GtkEditable* editable);
  void width_value_change_handler(GtkEditable* editable);
  void height_value_change_handler(GtkEditable* editable);
  void padding_value_change_handler(GtkEditable* editable);
  void opacity_value_change_handler(GtkEditable* editable);
  void line_width_value_change_handler(GtkEditable* editable);
  void fill_color_change_handler(GtkEditable* editable);
  void font_color_change_handler(GtkEditable* editable);
  void line_color_change_handler(GtkEditable* editable);
  void font_set_handler(GtkFontButton* button);
  void line_style_change_handler(GtkEditable* editable);
  void line_begin_change_handler(AdwComboRow* row);
  void line_end_change_handler(AdwComboRow* row);
  void color_icon_press_handler(GtkEntry* entry);
  void text_icon_press_handler(GtkEntry* entry);
  // The handlers of the rows of one class: schema (entity, relation), text (note, text), picture
  // file (image) and the relation's four texts.
  void node_schema_change_handler(GtkEditable* editable);
  void node_text_change_handler(GtkEditable* editable);
  void node_image_change_handler(GtkEditable* editable);
  void image_icon_press_handler(GtkEntry* entry);
  void relation_text_change_handler(GtkEditable* editable, const char* property);

  // The numbers of a dash text ("10,5,20,5"): digits runs, words skipped; empty for a solid line.
  static std::vector<double> parse_line_style(const std::string& text);

  // A template row by its id (null when the page has none).
  GObject* get_row(const char* id) const;

protected:
  InspectorBase(const char* type_name, const std::string& resource);
  ~InspectorBase() override;

  // Whether the node is of the page's family.
  virtual bool accepts(const Node& node) const = 0;

private:
  void connect_rows();
  void fill();
  // Runs `write` on the bound node unless the page is showing a node, then redraws it and marks
  // the model modified.
  template <class F> void write(F&& write);

  Glib::RefPtr<Gtk::Builder> m_builder;
  NodePtr m_node;
  bool m_filling = false;
};

}  // namespace orvandel::interface::model
