#pragma once

#include <string>
#include <vector>

#include <glib-object.h>

namespace Gtk {
class Box;
class Button;
class ListBoxRow;
class MenuButton;
class Widget;
}  // namespace Gtk

namespace orvandel::interface::builder {

// One thing chosen for a row: the label shown and, for a name picked from a list, its SQL (names
// quoted) and its name parts, and whether it is a column of numbers. A text the user typed has
// no SQL.
struct Pick {
  std::string label;
  std::string sql;
  std::vector<std::string> parts;
  bool number = false;

  bool typed() const { return sql.empty(); }
};

// The clause views keep their state in their row widgets, as object data under these keys, and
// regenerate their text from the widgets on every change.
class RowData {
public:
  // The role of a widget that the text generation reads ("WIDGET_NAME", ...).
  static constexpr const char* IDENTITY = "DATA_IDENTITY";
  // The chosen operator, join or method symbol.
  static constexpr const char* OPERATION = "OPERATION";
  // The placeholder a button falls back to.
  static constexpr const char* DEFAULT = "DATA_DEFAULT";
  // "(" or ")" on a bracket row.
  static constexpr const char* VALUE = "DATA_VALUE";
  // The SQL of a picked name, and its name parts.
  static constexpr const char* SQL = "DATA_SQL";
  static constexpr const char* PARTS = "DATA_PARTS";
  // Set on a picked column of numbers: values compared with it are written as numbers.
  static constexpr const char* NUMBER = "DATA_NUMBER";
  // Set on a value button whose text came from the picker's list: data, never SQL.
  static constexpr const char* PICKED = "DATA_PICKED";

  static constexpr const char* ROLE_NAME = "WIDGET_NAME";
  static constexpr const char* ROLE_OPERATOR = "WIDGET_OPERATOR";
  static constexpr const char* ROLE_VALUE = "WIDGET_VALUE";
  static constexpr const char* ROLE_ALIAS = "WIDGET_ALIAS";
  static constexpr const char* ROLE_CONNECT = "WIDGET_CONNECT";
  static constexpr const char* ROLE_CONDITION = "WIDGET_CONDITION";
  static constexpr const char* ROLE_BRACKET = "WIDGET_BRACKET";
  static constexpr const char* ROLE_COLUMN = "COLUMN";
  static constexpr const char* ROLE_METHOD = "METHOD";
  static constexpr const char* ROLE_OFFSET = "OFFSET";
  static constexpr const char* ROLE_COUNT = "COUNT";

  // The style class and tooltip of a text that goes into the statement as the user typed it.
  static constexpr const char* TYPED_CLASS = "list-expression-typed";

  RowData() = delete;

  static void set(Gtk::Widget& widget, const char* key, const std::string& text);
  // "" when absent.
  static std::string get(const Gtk::Widget& widget, const char* key);
  static bool has(const Gtk::Widget& widget, const char* key);
  static void unset(Gtk::Widget& widget, const char* key);
  static void set_parts(Gtk::Widget& widget, const std::vector<std::string>& parts);
  static std::vector<std::string> parts(const Gtk::Widget& widget);
  static std::string role(const Gtk::Widget& widget) { return get(widget, IDENTITY); }

  // The text of a menu button, button, entry or label; "" for anything else or null.
  static std::string label(const Gtk::Widget* widget);
  static void set_label(Gtk::Widget& widget, const std::string& text);
  // A label that starts with "<" is a placeholder and counts as empty.
  static bool is_placeholder(const std::string& text) { return !text.empty() && text.front() == '<'; }
  // Shows the pick on the widget and keeps its SQL and parts (forgets them for a typed text).
  static void assign(Gtk::Widget& widget, const Pick& pick);
  // The widget's SQL when it holds a picked name, else its text.
  static std::string sql_or_label(const Gtk::Widget& widget);
  // Marks a widget whose text goes into the statement as typed, or takes the mark away.
  static void mark_typed(Gtk::Widget& widget, bool typed);

  // A row button without arrow whose text may hold underscores.
  static Gtk::MenuButton* menu_button(const std::string& label);
  static Gtk::Button* button(const std::string& label);

  // The row's line box (its child), or null.
  static Gtk::Box* line_box(const Gtk::ListBoxRow& row);
  // The children of a box, in order.
  static std::vector<Gtk::Widget*> children(const Gtk::Widget& box);
  // A plain button (not a menu button).
  static bool is_plain_button(const Gtk::Widget* widget);
};

// A strong reference to a widget, which stays valid after the widget left its parent.
class WidgetRef {
public:
  WidgetRef() = default;
  explicit WidgetRef(Gtk::Widget* widget) { reset(widget); }
  WidgetRef(const WidgetRef& other) { reset(other.m_widget); }
  WidgetRef& operator=(const WidgetRef& other) {
    if (this != &other) reset(other.m_widget);
    return *this;
  }
  ~WidgetRef() { reset(nullptr); }

  void reset(Gtk::Widget* widget);
  Gtk::Widget* get() const { return m_widget; }
  template <class T> T* as() const { return dynamic_cast<T*>(m_widget); }
  explicit operator bool() const { return m_widget != nullptr; }

private:
  Gtk::Widget* m_widget = nullptr;
  GObject* m_object = nullptr;
};

}  // namespace orvandel::interface::builder
