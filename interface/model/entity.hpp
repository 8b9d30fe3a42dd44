#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gdkmm/pixbuf.h>
#include <glibmm/refptr.h>

#include "interface/model/node.hpp"

namespace orvandel::model::meta {
class MetaColumn;
class MetaObject;
}  // namespace orvandel::model::meta

namespace orvandel::interface::model {

// The common base of tables and views: a rounded box with the name in a coloured header band and
// one row per column below it (a key or check-box icon, the name and the type). Rows that do not
// fit give way to a summary line "%d more columns...".
class Entity : public Node {
  ORVANDEL_OBJECT_CLASS
public:
  using Columns = std::vector<std::shared_ptr<::orvandel::model::meta::MetaColumn>>;

  static std::shared_ptr<Entity> create() { return std::make_shared<Entity>(); }
  Entity();
  ~Entity() override;

  // The columns the box lists; none for the base.
  virtual const Columns& get_columns() const;
  // Sets width and height to fit the name and the columns.
  void size_to_fit();
  // How many column rows a box of `height` shows: all when they fit, else two fewer than would
  // reach the bottom, leaving room for the summary line.
  int visible_rows(double height);

  const std::string& get_schema() const { return m_schema; }
  void set_schema(const std::string& schema) { update(m_schema, schema, "schema"); }

  void initialize(Canvas* canvas, double x, double y) override;
  void draw_content(cairo_t* cr, double x, double y) override;

  // Rescales the icons to the current line height.
  void font_size_change_handler();

protected:
  // The node's members, its style and, under `member`, the database object behind it.
  void save_with_meta(JsonBuilder* builder, const char* member, const ::orvandel::model::meta::MetaObject* meta);
  // Reads the node's members and style; the object under `member` when there is one (null when it
  // is not an object). False when the member is missing.
  bool load_with_meta(ContentValue object, const char* member, ContentValue& meta);

private:
  // The icon kept in `kept`, read when first drawn.
  const Glib::RefPtr<Gdk::Pixbuf>& box_icon(Glib::RefPtr<Gdk::Pixbuf>& kept, const char* name);

  std::string m_schema;
  Glib::RefPtr<Gdk::Pixbuf> m_key_icon;
  Glib::RefPtr<Gdk::Pixbuf> m_checked_icon;
  Glib::RefPtr<Gdk::Pixbuf> m_unchecked_icon;
  sigc::connection m_font_size;
};

}  // namespace orvandel::interface::model
