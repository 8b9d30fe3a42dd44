#include "interface/datagrid/data_grid_view.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include <gdkmm/clipboard.h>
#include <gdkmm/display.h>
#include <gdkmm/frameclock.h>
#include <giomm/inputstream.h>
#include <giomm/menumodel.h>
#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/bitset.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/columnview.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/listitem.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/paned.h>
#include <gtkmm/popover.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/root.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/slicelistmodel.h>
#include <gtkmm/sorter.h>
#include <gtkmm/sortlistmodel.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/stack.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/text.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>

#include "interface/contracts/row_selection.hpp"
#include "interface/datagrid/data_grid_style.hpp"
#include "interface/datagrid/grid_cell.hpp"
#include "interface/datagrid/member_list.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/setting/data_grid_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/widgets/toolbar.hpp"
#include "marnel/data/value_null.hpp"
#include "marnel/data/value_string.hpp"

namespace orvandel::interface::datagrid {

using model::data::RowModel;
using model::data::TableModel;

namespace {

Glib::ustring label_of(Gtk::Button& button) {
  auto* box = dynamic_cast<Gtk::Box*>(button.get_child());
  auto* label = box ? dynamic_cast<Gtk::Label*>(box->get_last_child()) : nullptr;
  return label ? label->get_text() : Glib::ustring();
}

Glib::ustring icon_of(Gtk::Button& button) {
  auto* box = dynamic_cast<Gtk::Box*>(button.get_child());
  auto* image = box ? dynamic_cast<Gtk::Image*>(box->get_first_child()) : nullptr;
  return image ? image->get_icon_name() : Glib::ustring();
}

// Keeps the target's property equal to the source's (inverted for booleans with `invert`).
void bind_widgets(Gtk::Widget* source, const char* property, Gtk::Widget& target, const char* target_property,
                  bool invert = false) {
  g_object_bind_property(source->gobj(), property, target.gobj(), target_property,
                         static_cast<GBindingFlags>(G_BINDING_SYNC_CREATE | (invert ? G_BINDING_INVERT_BOOLEAN : 0)));
}

Gtk::Label* label_widget(Gtk::MenuButton& button) {
  auto* box = dynamic_cast<Gtk::Box*>(button.get_child());
  return box ? dynamic_cast<Gtk::Label*>(box->get_last_child()) : nullptr;
}

Gtk::Image* image_widget(Gtk::MenuButton& button) {
  auto* box = dynamic_cast<Gtk::Box*>(button.get_child());
  return box ? dynamic_cast<Gtk::Image*>(box->get_first_child()) : nullptr;
}

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

DataGridView::DataGridView() : Gtk::Box(Gtk::Orientation::VERTICAL) {
  set_hexpand(true);
  set_vexpand(true);
  set_focusable(true);
  bind_template(helpers::create_builder("/app/gtk/Datagrid/view_data.ui"));
}

DataGridView::~DataGridView() {
  set_editing_cell(nullptr);
  close_choices();
  m_cancellable->cancel();
  m_rows_on_map.disconnect();
  // The table's frames stop with it: only the wait for its mapping is this view's.
  m_place_on_map.disconnect();
}

void DataGridView::stop_placing() {
  m_place_on_map.disconnect();
  if (m_place_tick) m_view_table->remove_tick_callback(m_place_tick);
  m_place_tick = 0;
}

void DataGridView::bind_template(const Glib::RefPtr<Gtk::Builder>& builder) {
  using helpers::get_widget;
  auto& root = get_widget<Gtk::Box>(builder, "root");
  Gtk::Box::append(root);
  m_fetch_bar = &get_widget<Gtk::Box>(builder, "box_fetching");
  m_fetch_count = &get_widget<Gtk::Label>(builder, "lbl_fetching");
  get_widget<Gtk::Button>(builder, "btn_fetch_stop").signal_clicked().connect([this] { m_signal_stop_request.emit(); });
  m_selector = helpers::get_object<Gtk::MultiSelection>(builder, "selector");
  m_collator = helpers::get_object<Gtk::SortListModel>(builder, "collator");
  m_slice = helpers::get_object<Gtk::SliceListModel>(builder, "slice");
  m_languages = helpers::get_object<Gtk::StringList>(builder, "model_code_language");
  m_view_table = &get_widget<Gtk::ColumnView>(builder, "view_table");
  m_view_form = &get_widget<Gtk::ListBox>(builder, "view_form");
  m_view_text = &get_widget<Gtk::TextView>(builder, "view_text");
  m_scroll_form = &get_widget<Gtk::ScrolledWindow>(builder, "scroll_form");
  m_stack = &get_widget<Gtk::Stack>(builder, "stack");
  m_paned_main = &get_widget<Gtk::Paned>(builder, "paned_main");
  m_paned_table = &get_widget<Gtk::Paned>(builder, "paned_table");
  m_viewer = &get_widget<Gtk::Box>(builder, "viewer");
  m_toolbar = &helpers::get_derived_widget<widgets::Toolbar>(builder, "toolbar", widgets::ToolbarStyle::BOTH,
                                                             Gtk::IconSize::NORMAL);
  m_btn_submit_mode = &get_widget<Gtk::MenuButton>(builder, "btn_submit_mode");
  m_btn_data_layout = &get_widget<Gtk::MenuButton>(builder, "btn_data_layout");
  m_btn_value_viewer = &get_widget<Gtk::MenuButton>(builder, "btn_value_viewer");
  m_btn_text_format = &get_widget<Gtk::MenuButton>(builder, "btn_text_format");
  m_btn_page_number = &get_widget<Gtk::MenuButton>(builder, "btn_page_number");
  m_btn_record_form = &get_widget<Gtk::ToggleButton>(builder, "btn_record_form");
  // The switchers' popovers are made when one is first opened or set: most grids never open one.
  for (auto* button : {m_btn_submit_mode, m_btn_data_layout, m_btn_value_viewer, m_btn_text_format, m_btn_page_number})
    button->set_create_popup_func([this] { build_popovers(); });
  m_viewer->set_visible(false);

  // The sort model takes the column view's sorter only while a column is sorted: unsorted, a result
  // of any size is shown as it is, without a key or position per row.
  m_view_table->get_sorter()->signal_changed().connect([this](Gtk::Sorter::Change) {
    auto sorter = m_view_table->get_sorter();
    m_collator->set_sorter(sorter->get_order() == Gtk::Sorter::Order::NONE ? Glib::RefPtr<Gtk::Sorter>() : sorter);
  });
  m_view_text->set_editable(false);

  // Buttons whose visibility follows another one.
  for (const char* id : {"btn_row_append", "btn_rows_delete", "btn_data_save", "btn_data_discard"})
    bind_widgets(m_btn_submit_mode, "visible", get_widget<Gtk::Widget>(builder, id), "visible");
  for (const char* id :
       {"btn_page_first", "btn_page_previous", "btn_page_next", "btn_page_last", "separator_navigation"})
    bind_widgets(m_btn_page_number, "visible", get_widget<Gtk::Widget>(builder, id), "visible");
  bind_widgets(m_btn_record_form, "active", *m_scroll_form, "visible");

  get_widget<Gtk::Button>(builder, "btn_row_append").signal_clicked().connect([this] { IStorable::append(); });
  get_widget<Gtk::Button>(builder, "btn_rows_delete").signal_clicked().connect([this] {
    rows_delete_clicked_handler();
  });
  get_widget<Gtk::Button>(builder, "btn_data_save").signal_clicked().connect([this] { m_signal_save_request.emit(); });
  get_widget<Gtk::Button>(builder, "btn_data_discard").signal_clicked().connect([this] {
    data_discard_clicked_handler();
  });
  get_widget<Gtk::Button>(builder, "btn_data_refresh").signal_clicked().connect([this] {
    page_refresh_clicked_handler();
  });
  get_widget<Gtk::Button>(builder, "btn_page_first").signal_clicked().connect([this] { page_first(); });
  get_widget<Gtk::Button>(builder, "btn_page_previous").signal_clicked().connect([this] { page_previous(); });
  get_widget<Gtk::Button>(builder, "btn_page_next").signal_clicked().connect([this] { page_next(); });
  get_widget<Gtk::Button>(builder, "btn_page_last").signal_clicked().connect([this] { page_last(); });
  m_btn_record_form->signal_toggled().connect([this] {
    if (m_btn_record_form->get_active()) form_toggled();
  });
  m_selector->signal_selection_changed().connect([this](guint, guint) { selection_changed(); });
  // The cells' clicks, keys and pointer are answered by the column view.
  attach_cell_events(*this, *m_view_table);
  // After the cells and their fields, which keep their own Ctrl+C, Ctrl+V and Delete while edited.
  auto keys = Gtk::EventControllerKey::create();
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType state) { return table_key(keyval, state); }, false);
  add_controller(keys);
}

bool DataGridView::table_key(guint keyval, Gdk::ModifierType state) {
  auto* root = get_root();
  auto* focus = root ? root->get_focus() : nullptr;
  // The table's cells, rows and header, or the grid itself; the form, the text layout and the
  // toolbar keep their keys.
  auto* table = m_view_table->get_parent();
  if (!focus) return false;
  const bool in_table = focus == this || focus == table || (table && focus->is_ancestor(*table));
  // A button of the toolbar just pressed ("+") keeps the keyboard: copy and paste still reach the rows.
  const bool on_button = GTK_IS_BUTTON(focus->gobj()) && focus->get_parent() == m_toolbar;
  if (!in_table && !on_button) return false;
  if (auto* cell = editing_cell(); cell && cell->get_editing()) return false;
  const auto held = state & (Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::SHIFT_MASK |
                             Gdk::ModifierType::ALT_MASK | Gdk::ModifierType::SUPER_MASK);
  const guint key = gdk_keyval_to_lower(keyval);
  if (held == Gdk::ModifierType::CONTROL_MASK && (key == GDK_KEY_c || key == GDK_KEY_Insert)) {
    rows_copy_as_dsv("\t", DataAction::DATA_ONLY);
    return true;
  }
  // Paste and Delete are the table data menu's, not a query result's.
  if (!get_editable()) return false;
  if (held == Gdk::ModifierType::CONTROL_MASK && key == GDK_KEY_v) {
    rows_new_and_paste();
    return true;
  }
  if (in_table && held == Gdk::ModifierType(0) && (keyval == GDK_KEY_Delete || keyval == GDK_KEY_KP_Delete)) {
    rows_delete();
    return true;
  }
  return false;
}

GridCell* DataGridView::editing_cell() const {
  return m_editing_cell ? GridCell::find(m_editing_cell, nullptr) : nullptr;
}

void DataGridView::set_editing_cell(GridCell* cell) {
  GtkWidget* widget = cell ? GTK_WIDGET(cell->gobj()) : nullptr;
  if (widget == m_editing_cell) return;
  if (m_editing_cell)
    g_object_remove_weak_pointer(G_OBJECT(m_editing_cell), reinterpret_cast<gpointer*>(&m_editing_cell));
  m_editing_cell = widget;
  if (m_editing_cell) g_object_add_weak_pointer(G_OBJECT(m_editing_cell), reinterpret_cast<gpointer*>(&m_editing_cell));
}

void DataGridView::commit_edit() {
  auto* cell = editing_cell();
  if (!cell || !cell->get_editing()) return;
  // The edit that enters a row (live mode saves the row left) goes on: its first key is part of it.
  if (is_entering(cell->get_row())) return;
  cell->stop_editing(true);
}

void DataGridView::build_popovers() {
  if (m_btn_layout_transpose) return;
  using helpers::get_widget;
  auto builder = Gtk::Builder::create();
  builder->expose_object("model_code_language", m_languages);
  helpers::ensure_widget_types();
  builder->add_from_resource("/app/gtk/Datagrid/view_data_popovers.ui");
  m_btn_layout_transpose = &get_widget<Gtk::ToggleButton>(builder, "btn_layout_transpose");
  m_btn_submit_live = &get_widget<Gtk::ToggleButton>(builder, "btn_submit_live");
  m_btn_submit_cache = &get_widget<Gtk::ToggleButton>(builder, "btn_submit_cache");
  m_btn_submit_transaction = &get_widget<Gtk::ToggleButton>(builder, "btn_submit_transaction");
  m_btn_viewer_hide = &get_widget<Gtk::ToggleButton>(builder, "btn_viewer_hide");
  m_btn_format_code = &get_widget<Gtk::ToggleButton>(builder, "btn_format_code");
  m_btn_format_dsv = &get_widget<Gtk::ToggleButton>(builder, "btn_format_dsv");
  m_spin_page_limit = &get_widget<Gtk::SpinButton>(builder, "spin_page_limit");
  m_spin_page_number = &get_widget<Gtk::SpinButton>(builder, "spin_page_number");
  m_entry_dsv_separator = &get_widget<Gtk::Entry>(builder, "entry_dsv_separator");
  m_check_dsv_header = &get_widget<Gtk::CheckButton>(builder, "check_dsv_header");
  m_combo_code_language = &get_widget<Gtk::DropDown>(builder, "combo_code_language");
  m_btn_submit_mode->set_popover(get_widget<Gtk::Popover>(builder, "popover_switcher_submits"));
  m_btn_data_layout->set_popover(get_widget<Gtk::Popover>(builder, "popover_switcher_layouts"));
  m_btn_value_viewer->set_popover(get_widget<Gtk::Popover>(builder, "popover_switcher_viewers"));
  m_btn_text_format->set_popover(get_widget<Gtk::Popover>(builder, "popover_switcher_formats"));
  m_btn_page_number->set_popover(get_widget<Gtk::Popover>(builder, "edit_page_number"));

  // What the buttons already show, before the handlers that follow a change.
  const std::string mode = get_mode();
  for (auto* toggle : {m_btn_submit_live, m_btn_submit_cache, m_btn_submit_transaction})
    if (toggle->get_name() == Glib::ustring(mode)) toggle->set_active(true);
  if (m_page_limit > 0) m_spin_page_limit->set_value(m_page_limit);
  m_spin_page_number->set_value(m_page_active);
  if (m_languages->get_n_items() > 0) select_first_language();

  bind_widgets(m_btn_viewer_hide, "active", *m_viewer, "visible", true);
  bind_widgets(m_btn_format_dsv, "active", get_widget<Gtk::Widget>(builder, "box_dsv_options"), "sensitive");
  bind_widgets(m_btn_format_code, "active", get_widget<Gtk::Widget>(builder, "box_code_options"), "sensitive");
  get_widget<Gtk::Button>(builder, "btn_page_go").signal_clicked().connect([this] {
    page_custom(m_spin_page_limit->get_value(), m_spin_page_number->get_text());
  });
  m_btn_layout_transpose->signal_toggled().connect([this] { transpose_toggled(); });

  auto connect_group = [&](std::initializer_list<const char*> ids, std::function<void(Gtk::ToggleButton&)> handler) {
    for (const char* id : ids) {
      auto* toggle = &get_widget<Gtk::ToggleButton>(builder, id);
      toggle->signal_toggled().connect([toggle, handler] {
        if (toggle->get_active()) handler(*toggle);
      });
    }
  };
  connect_group({"btn_submit_live", "btn_submit_cache", "btn_submit_transaction"},
                [this](Gtk::ToggleButton& t) { submit_toggled(t); });
  connect_group({"btn_layout_table", "btn_layout_text", "btn_layout_chart"},
                [this](Gtk::ToggleButton& t) { layout_toggled(t); });
  connect_group({"btn_viewer_text", "btn_viewer_image", "btn_viewer_map", "btn_viewer_hide"},
                [this](Gtk::ToggleButton& t) { viewer_toggled(t); });
  connect_group(
      {"btn_format_insert", "btn_format_values", "btn_format_update", "btn_format_delete", "btn_format_where"},
      [this](Gtk::ToggleButton& t) { format_toggled(t, true); });
  connect_group({"btn_format_dsv", "btn_format_json", "btn_format_yaml", "btn_format_xml", "btn_format_markdown",
                 "btn_format_html", "btn_format_pretty", "btn_format_code"},
                [this](Gtk::ToggleButton& t) { format_toggled(t, false); });
  m_entry_dsv_separator->signal_changed().connect([this] { request_text("dsv", false); });
  m_check_dsv_header->signal_toggled().connect([this] { request_text("dsv", false); });
  m_language_changed = m_combo_code_language->property_selected().signal_changed().connect([this] {
    const guint selected = m_combo_code_language->get_selected();
    if (selected >= m_languages->get_n_items()) return;
    const std::string language = m_languages->get_string(selected);
    const Glib::ustring text = Glib::ustring::compose(_("Source code: %1"), language);
    for (Gtk::Widget* button :
         {static_cast<Gtk::Widget*>(m_btn_format_code), static_cast<Gtk::Widget*>(m_btn_text_format)})
      button->set_name(language);
    if (auto* label = label_widget(*m_btn_text_format)) label->set_text(text);
    request_text(language, false);
  });
}

void DataGridView::initialize(const std::shared_ptr<setting::UserSetting>& setting, bool editable) {
  m_btn_submit_mode->set_visible(editable);
  DataGridStyle::get_default().initialize(setting);
  if (setting && setting->get_datagrid()) {
    switch (setting->get_datagrid()->get_submit_mode()) {
      case 0:
        if (m_btn_submit_live) {
          set_submit_mode("live");
        } else {
          // What choosing live mode in its menu shows, without making the menu.
          m_btn_submit_mode->set_tooltip_text(_("Save data while row changed"));
          if (auto* label = label_widget(*m_btn_submit_mode)) label->set_text(_("Live mode"));
          if (auto* image = image_widget(*m_btn_submit_mode)) image->set_from_icon_name("view-continuous-symbolic");
        }
        break;
      case 1: set_submit_mode("cache"); break;
      case 2: set_submit_mode("transaction"); break;
      default: break;
    }
  }
  try {
    m_menu_table = helpers::shared_menu("/app/gtk/Datagrid/view_menu.ui", editable ? "menu_content" : "menu_query");
    if (m_pop_menu_table) m_pop_menu_table->set_menu_model(m_menu_table);
  } catch (const std::exception& e) {
    dialogs::MessageBox::error(this, e.what(), "");
  }
  update_toolbar_classes(false);
}

bool DataGridView::get_editable() const { return m_btn_submit_mode->get_visible(); }

Glib::ustring DataGridView::get_read_only_notice() const {
  return m_notice && m_notice->get_visible() ? m_label_notice->get_text() : Glib::ustring();
}

void DataGridView::show_notice(const std::string& text) {
  if (text.empty()) {
    if (m_notice) m_notice->set_visible(false);
    return;
  }
  // Right under the rows, across the whole grid: a refusal is read where the user looks, and its
  // lines wrap at any width of the window.
  if (!m_notice) {
    m_notice = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    m_notice->add_css_class("datagrid-notice");
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("dialog-warning-symbolic");
    icon->set_valign(Gtk::Align::START);
    m_label_notice = Gtk::make_managed<Gtk::Label>();
    m_label_notice->set_wrap(true);
    m_label_notice->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    m_label_notice->set_xalign(0);
    m_label_notice->set_hexpand(true);
    auto* close = Gtk::make_managed<Gtk::Button>();
    close->set_icon_name("window-close-symbolic");
    close->add_css_class("flat");
    close->set_valign(Gtk::Align::START);
    close->set_tooltip_text(_("Hide this notice"));
    close->signal_clicked().connect([this] { m_notice->set_visible(false); });
    m_notice->append(*icon);
    m_notice->append(*m_label_notice);
    m_notice->append(*close);
    if (auto* root = dynamic_cast<Gtk::Box*>(m_paned_main->get_parent()))
      root->insert_child_after(*m_notice, *m_paned_main);
  }
  m_label_notice->set_text(text);
  m_notice->set_visible(true);
}

std::string DataGridView::get_mode() const { return m_btn_submit_mode->get_name(); }

Gtk::TextView& DataGridView::get_editor() { return *m_view_text; }

bool DataGridView::get_transposed() const { return m_btn_layout_transpose && m_btn_layout_transpose->get_active(); }

Glib::RefPtr<TableModel> DataGridView::get_model_origin() const {
  return get_transposed() && m_other ? m_other : m_shown;
}

void DataGridView::load(const Glib::RefPtr<TableModel>& model) {
  g_return_if_fail(model);
  m_other.reset();
  m_shown = model;
  if (get_transposed()) transpose(true);
  forget_refusals_elsewhere();
  // A page starts at its top. GTK 4.8's list scrolled down when all its rows are replaced keeps no
  // place in the new ones and shows one row at most, also after a refresh.
  if (auto adjustment = m_view_table->get_vadjustment()) adjustment->set_value(0);
  redisplay();
}

void DataGridView::show_fetching(std::uint64_t rows) {
  m_fetch_count->set_text(Glib::ustring::compose(_("Fetching: %1 rows"), rows));
  m_fetch_bar->set_visible(true);
}

void DataGridView::show_fetching_page(int page) {
  m_fetch_count->set_text(Glib::ustring::compose(_("Fetching page %1"), page));
  m_fetch_bar->set_visible(true);
}

void DataGridView::end_fetching() { m_fetch_bar->set_visible(false); }

bool DataGridView::get_fetching() const { return m_fetch_bar->get_visible(); }

void DataGridView::redisplay() {
  if (m_btn_data_layout->get_name() != "table") {
    if (auto* label = label_widget(*m_btn_text_format)) label->set_visible(true);
    request_text(m_btn_text_format->get_name(), false);
    return;
  }
  // Rows of the same columns (another page, the same query again) keep the columns as they are.
  std::vector<std::pair<std::string, model::data::DataType>> shape;
  if (m_shown)
    for (const auto& column : m_shown->get_columns()) shape.emplace_back(column->get_name(), column->get_data_type());
  if (shape != m_grid_shape || !m_shown) {
    m_collator->set_model({});
    if (m_shown) make_grid(*m_shown);
    m_grid_shape = std::move(shape);
  }
  show_rows_progressively();
  m_collator->set_model(m_shown);
}

guint DataGridView::screen_rows() const {
  int height = m_view_table->get_height();
  if (height <= 0) {
    // Not laid out yet: no taller than the screen.
    GListModel* monitors = gdk_display_get_monitors(const_cast<GdkDisplay*>(get_display()->gobj()));
    auto* monitor = GDK_MONITOR(g_list_model_get_item(monitors, 0));
    GdkRectangle area{0, 0, 0, 1200};
    if (monitor) {
      gdk_monitor_get_geometry(monitor, &area);
      g_object_unref(monitor);
    }
    height = area.height;
  }
  // Rows are at least a line of text high.
  int width = 0, line = 0;
  m_view_table->create_pango_layout("Ag")->get_pixel_size(width, line);
  return static_cast<guint>(height / std::max(line + 4, 8) + 1);
}

void DataGridView::show_rows_progressively() {
  stop_showing_rows();
  const guint step = screen_rows();
  if (!m_shown || m_shown->get_n_rows() <= step) {
    m_slice->set_size(G_MAXUINT);
    return;
  }
  m_slice->set_size(step);
  auto start = [this, step] {
    if (!m_view_table->get_mapped()) return false;
    // The first frame draws the rows already in; each later one lets a screenful more in, up to
    // the rows the list keeps widgets for, then all the others at once.
    auto frames = std::make_shared<int>(0);
    m_row_ticks = m_view_table->add_tick_callback([this, frames, step](const Glib::RefPtr<Gdk::FrameClock>&) {
      if ((*frames)++ == 0) return true;
      constexpr guint list_widgets = 200;
      const guint size = m_slice->get_size() + step;
      if (size < list_widgets && size < m_collator->get_n_items()) {
        m_slice->set_size(size);
        return true;
      }
      m_row_ticks = 0;
      m_slice->set_size(G_MAXUINT);
      return false;
    });
    return true;
  };
  if (start()) return;
  m_rows_on_map = m_view_table->signal_map().connect([this, start] {
    m_rows_on_map.disconnect();
    start();
  });
}

void DataGridView::stop_showing_rows() const {
  m_rows_on_map.disconnect();
  if (m_row_ticks) m_view_table->remove_tick_callback(m_row_ticks);
  m_row_ticks = 0;
}

void DataGridView::show_all_rows() const {
  stop_showing_rows();
  if (m_slice->get_size() != G_MAXUINT) m_slice->set_size(G_MAXUINT);
}

void DataGridView::request_text(const std::string& format, bool origin) {
  if (m_btn_data_layout->get_name() == "table") return;
  auto model = origin ? get_model_origin() : m_shown;
  if (!model) return;
  build_popovers();
  m_signal_transform_request.emit(*this, model, format, get_transposed(), m_entry_dsv_separator->get_text(),
                                  m_check_dsv_header->get_active());
}

void DataGridView::mirror(Gtk::MenuButton& target, Gtk::ToggleButton& toggle, bool with_name) {
  target.set_tooltip_text(toggle.get_tooltip_text());
  if (auto* label = label_widget(target)) label->set_text(label_of(toggle));
  if (auto* image = image_widget(target)) image->set_from_icon_name(icon_of(toggle));
  if (with_name) target.set_name(toggle.get_name());
}

void DataGridView::layout_toggled(Gtk::ToggleButton& toggle) {
  mirror(*m_btn_data_layout, toggle, true);
  const std::string name = toggle.get_name();
  m_stack->set_visible_child(name == "chart" ? "table" : name);
  m_btn_text_format->set_visible(name == "text");
  m_btn_record_form->set_visible(name == "table");
  m_btn_value_viewer->set_visible(name == "table");
  if (name != "table") {
    m_btn_viewer_hide->set_active(true);
    m_view_text->set_wrap_mode(Gtk::WrapMode::NONE);
  }
  redisplay();
}

void DataGridView::set_layout(const std::string& name) {
  build_popovers();
  for (auto* child = m_btn_data_layout->get_popover()->get_child()->get_first_child(); child;
       child = child->get_next_sibling())
    if (auto* toggle = dynamic_cast<Gtk::ToggleButton*>(child);
        toggle && toggle->get_name() == Glib::ustring(name) && toggle != m_btn_layout_transpose)
      toggle->set_active(true);
}

void DataGridView::set_text_format(const std::string& name) {
  build_popovers();
  for (auto* child = m_btn_text_format->get_popover()->get_child()->get_first_child(); child;
       child = child->get_next_sibling())
    if (auto* toggle = dynamic_cast<Gtk::ToggleButton*>(child); toggle && toggle->get_name() == Glib::ustring(name)) {
      if (toggle->get_active()) format_toggled(*toggle, false);
      else toggle->set_active(true);
    }
}

void DataGridView::set_code_language(unsigned index) {
  build_popovers();
  m_combo_code_language->set_selected(index);
}

void DataGridView::set_submit_mode(const std::string& name) {
  build_popovers();
  if (name == "live") m_btn_submit_live->set_active(true);
  if (name == "cache") m_btn_submit_cache->set_active(true);
  if (name == "transaction") m_btn_submit_transaction->set_active(true);
}

void DataGridView::set_form_shown(bool shown) { m_btn_record_form->set_active(shown); }

bool DataGridView::get_form_shown() const { return m_btn_record_form->get_active(); }

bool DataGridView::get_form_available() const { return m_btn_record_form->get_visible(); }

void DataGridView::submit_toggled(Gtk::ToggleButton& toggle) {
  mirror(*m_btn_submit_mode, toggle, true);
  m_signal_mode_request.emit(toggle.get_name());
}

void DataGridView::format_toggled(Gtk::ToggleButton& toggle, bool sql) {
  mirror(*m_btn_text_format, toggle, true);
  if (auto* label = label_widget(*m_btn_text_format)) label->set_visible(true);
  request_text(m_btn_text_format->get_name(), sql);
}

void DataGridView::viewer_toggled(Gtk::ToggleButton& toggle) {
  mirror(*m_btn_value_viewer, toggle, false);
  m_viewer_name = toggle.get_name();
  const int height = m_paned_main->get_height();
  const int h = static_cast<int>(std::lround(height * 0.3));
  if (m_viewer_name != "hide" && m_paned_main->get_position() > height - h) m_paned_main->set_position(height - h);
  auto positions = selected_positions();
  if (m_viewer_name != "hide" && !positions.empty() && m_shown && m_shown->get_n_columns() > 0)
    m_signal_viewer_bind.emit(m_shown, row_at(positions.front()), 0, m_shown->get_columns()[0]->get_name());
}

void DataGridView::set_viewer(const std::string& name) {
  build_popovers();
  for (auto* child = m_btn_value_viewer->get_popover()->get_child()->get_first_child(); child;
       child = child->get_next_sibling())
    if (auto* toggle = dynamic_cast<Gtk::ToggleButton*>(child); toggle && toggle->get_name() == Glib::ustring(name))
      toggle->set_active(true);
}

void DataGridView::cell_viewer_changed_handler(const Glib::RefPtr<RowModel>& row) {
  g_return_if_fail(row);
  edit(row);
  update_direct(row);
}

void DataGridView::form_toggled() {
  const int width = m_paned_table->get_width();
  const int w = static_cast<int>(std::lround(width * 0.3));
  if (width > 0 && m_paned_table->get_position() > width - w) m_paned_table->set_position(width - w);
  auto model = get_model_origin();
  if (!model) return;
  if (get_transposed()) {
    const guint index = m_column_active < 1 ? 0 : static_cast<guint>(m_column_active - 1);
    if (index < model->get_n_rows()) m_row_active = model->get_row(index);
  }
  if (!m_form_ready) make_form(model);
  if (!m_row_active && model->get_n_rows() > 0) m_row_active = model->get_row(0);
  load_form(model, m_row_active);
}

void DataGridView::update_page_info(std::int64_t rows, int limit, int pages, int page) {
  m_rows_known = rows >= 0;
  m_page_count = m_rows_known ? pages : std::max(pages, page);
  m_page_active = page;
  m_page_limit = limit;
  const std::int64_t first = static_cast<std::int64_t>(page - 1) * limit;
  if (!m_rows_known) {
    m_btn_page_number->set_label(Glib::ustring::compose("%1 / ?", page));
    m_btn_page_number->set_tooltip_text(
        Glib::ustring::compose(_("%1-%2, rows still being counted"), first, first + limit));
  } else {
    m_btn_page_number->set_label(Glib::ustring::compose("%1 / %2", page, pages));
    const std::int64_t last = std::min<std::int64_t>(static_cast<std::int64_t>(page) * limit, rows);
    m_btn_page_number->set_tooltip_text(Glib::ustring::compose(_("%1-%2 of %3 rows"), first, last, rows));
  }
  if (m_spin_page_limit) {
    m_spin_page_limit->set_value(limit);
    m_spin_page_number->set_value(page);
  }
}

void DataGridView::update_toolbar_classes(bool changing) {
  m_toolbar->set_css_classes({"slimbar", changing         ? "toolbar-box-changing"
                                         : get_editable() ? "toolbar-box-normal"
                                                          : "toolbar-box-readonly"});
}

void DataGridView::update_transform_languages(const std::vector<std::string>& languages) {
  for (const auto& language : languages) m_languages->append(language);
  if (!m_combo_code_language) return;
  m_language_changed.block();
  if (!languages.empty()) select_first_language();
  m_language_changed.unblock();
}

void DataGridView::select_first_language() {
  m_combo_code_language->set_selected(0);
  const Glib::ustring language = m_languages->get_string(0);
  m_btn_format_code->set_name(language);
  auto* box = dynamic_cast<Gtk::Box*>(m_btn_format_code->get_child());
  if (auto* label = box ? dynamic_cast<Gtk::Label*>(box->get_last_child()) : nullptr)
    label->set_text(Glib::ustring::compose(_("Source code: %1"), language));
}

void DataGridView::page_first() { m_signal_page_request.emit(1, m_page_limit); }

void DataGridView::page_previous() {
  m_signal_page_request.emit(m_page_active < 2 ? 1 : m_page_active - 1, m_page_limit);
}

void DataGridView::page_next() {
  const bool further = !m_rows_known || m_page_active < m_page_count;
  m_signal_page_request.emit(further ? m_page_active + 1 : m_page_count, m_page_limit);
}

void DataGridView::page_last() {
  if (m_rows_known) m_signal_page_request.emit(m_page_count, m_page_limit);
}

void DataGridView::page_custom(double limit, const std::string& page_text) {
  // A page of no rows would never end a paged read.
  if (limit < 1) return;
  m_page_limit = static_cast<int>(std::min<double>(std::trunc(limit), INT_MAX));
  const std::string text = trim(page_text);
  char* end = nullptr;
  long long page = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || (end && *end != '\0')) page = 0;
  page = std::max<long long>(page, 1);
  if (m_rows_known) page = std::min<long long>(page, std::max(m_page_count, 1));
  page = std::min<long long>(page, INT_MAX);
  m_signal_page_request.emit(static_cast<int>(page), m_page_limit);
}

void DataGridView::ask_discard(bool yes_default, std::function<void()> then) {
  dialogs::MessageBox::ask_yes_no_async(
      *this, _("All data will be lost"), _("Do you want to discard changes?"), yes_default, "", "",
      [this, then = std::move(then)](const dialogs::MessageBox::AnswerResult& result) {
        if (dialogs::MessageBox::ask_yes_no_finish(result) != "yes") return;
        // The page is read again as it is on the server, rows deleted here included.
        m_discarding = true;
        discard();
        m_discarding = false;
        then();
      });
}

void DataGridView::data_discard_clicked_handler() {
  if (!m_data_dirty) return;
  ask_discard(true, [this] { m_signal_page_request.emit(m_page_active, m_page_limit); });
}

void DataGridView::page_refresh() {
  if (!m_data_dirty) {
    m_signal_page_request.emit(m_page_active, m_page_limit);
    return;
  }
  ask_discard(false, [this] { m_signal_page_request.emit(m_page_active, m_page_limit); });
}

void DataGridView::cell_menu_handler(GridCell* cell, double x, double y) {
  // The menu acts on the cell under the pointer: its row is selected unless it already is, and its
  // column is the active one.
  if (cell) {
    const int position = cell->get_position();
    if (position >= 0 && !m_selector->is_selected(static_cast<guint>(position)))
      m_selector->select_item(static_cast<guint>(position), true);
    update_column(static_cast<unsigned>(cell->get_index()));
  }
  if (!m_menu_table) return;
  // Made at the first right click: a popover builds a widget for every entry of its menu at once,
  // which most grids (a worksheet holds many) would carry unused.
  if (!m_pop_menu_table) {
    m_pop_menu_table = Gtk::make_managed<Gtk::PopoverMenu>(m_menu_table);
    m_pop_menu_table->set_has_arrow(false);
    m_pop_menu_table->set_parent(*m_view_table);
    // The column view keeps no popover of its own: take it away before the view goes.
    // A popover still open when its page goes would stay with its surface.
    m_view_table->signal_destroy().connect([this] {
      if (m_pop_menu_table) m_pop_menu_table->popdown();
      if (m_pop_menu_table) m_pop_menu_table->unparent();
      m_pop_menu_table = nullptr;
    });
  }
  Gdk::Rectangle rect(static_cast<int>(x), static_cast<int>(y), 0, 0);
  m_pop_menu_table->set_pointing_to(rect);
  m_pop_menu_table->popup();
}

// ---- selection and rows ------------------------------------------------------------------------

std::vector<guint> DataGridView::selected_positions() const {
  return contracts::detail::selected_positions(m_selector);
}

Glib::RefPtr<RowModel> DataGridView::row_at(guint position) const {
  return std::dynamic_pointer_cast<RowModel>(m_selector->get_object(position));
}

void DataGridView::selection_changed() {
  auto positions = selected_positions();
  if (positions.empty()) return;
  Glib::RefPtr<TableModel> model;
  if (!get_transposed()) {
    model = m_shown;
    auto row = row_at(positions.front());
    // A click on another row leaves the active one: in live mode what was typed into it is saved.
    leave_row(row, false);
    m_row_active = row;
  } else {
    model = get_model_origin();
    const guint index = m_column_active < 1 ? 0 : static_cast<guint>(m_column_active - 1);
    if (model && index < model->get_n_rows()) m_row_active = model->get_row(index);
  }
  if (m_btn_record_form->get_active() && model && !get_form_recording()) load_form(model, m_row_active);
}

void DataGridView::update_column(unsigned index) { m_column_active = static_cast<int>(index); }

void DataGridView::editable_editing_handler(GridCell& cell) {
  if (!cell.get_editing()) {
    if (m_choices && m_choices->get_parent() == &cell) close_choices();
    // Escape shows the old text again but the row already holds what was typed: take it back. An
    // edit that ends on the value it started with is no change either, nor one the column refuses
    // (an empty number where it takes no NULL): the cell shows its value again.
    // Ticks are kept as a list's box keeps them: Escape closes the list, it takes nothing back.
    const bool picked = std::exchange(m_choices_picked, false);
    if (m_cell_edit && m_cell_edit->row == cell.get_row() && m_cell_edit->index == cell.get_index()) {
      const auto& row = *cell.get_row();
      const bool refused =
          !value_of_text(row, m_cell_edit->index, static_cast<unsigned>(cell.get_data_type()), cell.get_text().raw());
      const bool unchanged = same_value(row.get_value_at(m_cell_edit->index), m_cell_edit->value);
      if ((!cell.get_committed() && !picked) || unchanged || refused) cancel_cell_edit(*m_cell_edit);
      // The cell shows the value as stored, in its style (NULL, a number read from "007").
      cell.fill(cell.get_row());
      m_cell_edit.reset();
    }
    if (editing_cell() == &cell) set_editing_cell(nullptr);
    return;
  }
  // One cell is edited at a time: the one left keeps what was typed into it before this one starts,
  // whenever its field noticed it lost the keyboard.
  if (auto* other = editing_cell(); other && other != &cell) other->stop_editing(true);
  // The transposed layout shares values with the loaded rows and keeps no edits: it is read-only. So
  // is a generated column, whose values the server computes.
  const bool generated = is_generated_column(cell.get_index());
  if (get_transposed() || !get_editable() || generated) {
    cell.stop_editing(false);
    // Typing into it does nothing: say why, where the user looks next.
    show_notice(!get_editable()    ? _("Query results are read-only: edit the table's data instead")
                : get_transposed() ? _("The transposed layout is read-only")
                                   : Glib::ustring::compose(_("Column %1 is generated: the server computes its values"),
                                                            m_shown->get_columns()[cell.get_index()]->get_name()));
    return;
  }
  // A cell that opens: a generated column's notice no longer holds.
  show_notice({});
  if (!cell.get_row()) return;
  set_editing_cell(&cell);
  m_cell_edit = begin_cell_edit(cell.get_row(), static_cast<unsigned>(cell.get_index()));
  open_choices(cell);
  if (m_viewer_name != "hide" && m_shown && cell.get_index() < m_shown->get_n_columns())
    m_signal_viewer_bind.emit(m_shown, cell.get_row(), cell.get_index(),
                              m_shown->get_columns()[cell.get_index()]->get_name());
}

void DataGridView::open_choices(GridCell& cell) {
  close_choices();
  m_choices_picked = false;
  if (!m_shown || cell.get_index() >= m_shown->get_n_columns()) return;
  const auto& column = *m_shown->get_columns()[cell.get_index()];
  const auto type = column.get_data_type();
  if ((type != model::data::DataType::ENUM && type != model::data::DataType::SET) || column.get_members().empty())
    return;
  auto* list = Gtk::make_managed<MemberList>(column.get_members(), type == model::data::DataType::SET,
                                             !column.has_flag(model::data::COLUMN_NOT_NULL));
  auto value = cell.get_row()->get_value_at(cell.get_index());
  list->show_value(value && !value->get_is_null() ? std::optional<std::string>(value->to_string()) : std::nullopt);
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroll->set_propagate_natural_height(true);
  scroll->set_max_content_height(320);
  scroll->set_child(*list);
  // Beside the cell, leaving the keys to its text field: the members may be typed as well.
  m_choices = Gtk::make_managed<Gtk::Popover>();
  m_choices->set_autohide(false);
  m_choices->set_position(Gtk::PositionType::BOTTOM);
  m_choices->set_child(*scroll);
  // A child of the cell: the focus moving into it stays in the cell being edited, and the cell
  // closes it when its edit ends (also when it goes, which ends the edit first).
  m_choices->set_parent(cell);
  m_choices_follow = cell.signal_changed().connect([list, &cell] { list->show_value(std::string(cell.get_text())); });
  const bool several = type == model::data::DataType::SET;
  list->signal_picked().connect([this, &cell, several](const std::optional<std::string>& picked) {
    auto row = cell.get_row();
    if (!cell.get_editing() || !row) return;
    const auto index = static_cast<unsigned>(cell.get_index());
    // The row takes the pick as it is (the empty member or NULL, whatever the field shows), and the
    // field only shows it.
    if (picked) update(row, index, static_cast<unsigned>(cell.get_data_type()), *picked);
    else update_value(row, index, model::data::ValueNull::create(cell.get_data_type()));
    const bool blocked = cell.changed_connection().blocked();
    cell.changed_connection().block();
    m_choices_follow.block();
    // NULL is no text: the field's placeholder says it.
    cell.get_field()->set_text(picked ? Glib::ustring(*picked) : Glib::ustring());
    cell.get_field()->set_placeholder_text(picked ? Glib::ustring() : Glib::ustring(IGridable::null_text));
    m_choices_follow.unblock();
    if (!blocked) cell.changed_connection().unblock();
    // One member is the whole value; a set is picked member by member.
    if (several && picked) {
      m_choices_picked = true;
      return;
    }
    cell.stop_editing(true);
  });
  m_choices->popup();
}

void DataGridView::close_choices() {
  m_choices_follow.disconnect();
  if (!m_choices) return;
  GtkWidget* choices = GTK_WIDGET(std::exchange(m_choices, nullptr)->gobj());
  gtk_popover_popdown(GTK_POPOVER(choices));
  // A pick ends the edit from inside the list's own handler: the list goes once that is over.
  g_object_ref(choices);
  Glib::signal_idle().connect_once([choices] {
    if (gtk_widget_get_parent(choices)) gtk_widget_unparent(choices);
    g_object_unref(choices);
  });
}

bool DataGridView::is_generated_column(std::size_t index) const {
  return !get_transposed() && m_shown && index < m_shown->get_n_columns() &&
         m_shown->get_columns()[index]->has_flag(model::data::COLUMN_GENERATED);
}

void DataGridView::editable_changed_handler(GridCell& cell) {
  if (!cell.get_row() || get_transposed() || !get_editable() || !cell.get_editing()) return;
  update(cell.get_row(), static_cast<unsigned>(cell.get_index()), static_cast<unsigned>(cell.get_data_type()),
         cell.get_text().raw());
  // The field shows at once whether its column takes what it holds.
  cell.show_pending();
}

void DataGridView::editable_overflow_handler(GridCell& cell, std::string_view text) {
  auto row = cell.get_row();
  if (!row || !cell.get_editing() || !m_cell_edit || m_cell_edit->row != row ||
      m_cell_edit->index != static_cast<unsigned>(cell.get_index()))
    return;
  // The row takes the text whole; or it refuses it, and the edit is taken back with the cell marked,
  // as a paste into the grid leaves it. The field, which could hold only its start, is done with.
  const auto index = static_cast<unsigned>(cell.get_index());
  const bool stored = update(row, index, static_cast<unsigned>(cell.get_data_type()), text);
  if (!stored) m_cell_edit->refusal = get_refusal(*row, index);
  cell.stop_editing(stored);
}

void DataGridView::editable_too_long_handler(GridCell& cell) {
  if (!m_shown || cell.get_index() >= m_shown->get_n_columns()) return;
  auto text = cell.get_row() ? cell.get_row()->get_text_at(cell.get_index()) : std::nullopt;
  const auto length = text ? g_utf8_strlen(text->data(), static_cast<gssize>(text->size())) : 0;
  show_notice(Glib::ustring::compose(
      _("%1 holds %2 characters, more than a cell edits without cutting them: edit it in the text viewer"),
      m_shown->get_columns()[cell.get_index()]->get_name(), length));
}

bool DataGridView::editable_paste_handler(GridCell& cell) {
  auto row = cell.get_row();
  const auto index = cell.get_index();
  if (!row) return false;
  GtkWidget* widget = GTK_WIDGET(cell.gobj());
  g_object_ref(widget);
  read_clipboard_text([widget, row, index](std::string_view text, std::exception_ptr error) {
    std::unique_ptr<GtkWidget, decltype(&g_object_unref)> hold(widget, &g_object_unref);
    // Only into the edit it was asked for: one that ended meanwhile takes nothing.
    auto* cell = GridCell::find(widget, nullptr);
    if (error || text.empty() || !cell || !cell->get_editing() || cell->get_row() != row || cell->get_index() != index)
      return;
    cell->paste(text);
  });
  return true;
}

void DataGridView::update_dirty(bool dirty) {
  g_return_if_fail(get_editable());
  m_data_dirty = dirty;
  update_toolbar_classes(dirty);
  // The rows still to be saved stand out from the stored ones.
  GridCell::for_each(GTK_WIDGET(m_view_table->gobj()), [](GridCell& cell) { cell.show_pending(); });
  emit_data_changed();
  // A save that deleted every row of the page shows rows that are left: the page before the last
  // one, or another page's rows moved up into this one.
  if (!dirty && !m_discarding && m_shown && m_shown->get_n_rows() == 0 && !get_transposed() && m_rows_known &&
      m_page_count > 1)
    m_signal_page_request.emit(m_page_active >= m_page_count ? m_page_active - 1 : m_page_active, m_page_limit);
}

void DataGridView::leave_row(const Glib::RefPtr<RowModel>& entering, bool always) {
  if (!m_row_active || entering == m_row_active || get_mode() != "live") return;
  // The owner saves the rows being left, not the one being entered.
  set_leaving(true, entering);
  if (always || !get_rows_to_save().empty()) m_signal_save_request.emit();
  set_leaving(false);
}

void DataGridView::update_active(const Glib::RefPtr<TableModel>& model, const Glib::RefPtr<RowModel>& row, int index,
                                 StoreAction action) {
  if (row == m_row_active) return;
  leave_row(row, true);
  m_row_active = row;
  // A new row is where the user types next: it is selected and brought into view.
  if (row && (action == StoreAction::APPEND || action == StoreAction::INSERT) && !get_transposed()) {
    show_all_rows();
    for (guint position = 0; position < m_selector->get_n_items(); ++position)
      if (row_at(position) == row) {
        set_cursor_position(static_cast<int>(position) + 1, m_column_active + 1);
        break;
      }
  }
  if (get_transposed()) {
    maintain_transposed(model, row, index, action);
    redisplay();
  }
  if (row && m_stack->get_visible_child_name() == "table" && m_btn_record_form->get_active()) load_form(model, row);
}

void DataGridView::redraw_row(const Glib::RefPtr<RowModel>& row) {
  // A changed row leaves the selection: a selected one is selected again where it now stands.
  bool selected = false;
  for (auto position : selected_positions()) selected = selected || row_at(position) == row;
  IStorable::redraw_row(row);
  for (guint position = 0; selected && position < m_selector->get_n_items(); ++position)
    if (row_at(position) == row) {
      m_selector->select_item(position, false);
      break;
    }
  if (row && row == m_row_active && m_form_ready && m_btn_record_form->get_active() && !get_form_recording())
    load_form(get_model_origin(), row);
}

void DataGridView::update_cell_value(const std::optional<std::string>& new_value) {
  auto positions = selected_positions();
  g_return_if_fail(!positions.empty());
  g_return_if_fail(!get_transposed());
  g_return_if_fail(m_shown && static_cast<std::size_t>(m_column_active) < m_shown->get_n_columns());
  auto row = row_at(positions.front());
  if (!row || is_generated_column(static_cast<std::size_t>(m_column_active))) return;
  const auto type = m_shown->get_columns()[static_cast<std::size_t>(m_column_active)]->get_data_type();
  edit(row);
  if (new_value) update(row, static_cast<unsigned>(m_column_active), static_cast<unsigned>(type), *new_value);
  else update_value(row, static_cast<unsigned>(m_column_active), model::data::ValueNull::create(type));
  const int index = m_shown->index_of(*row);
  if (index >= 0) m_shown->notify_items_changed(static_cast<guint>(index), 1, 1);
}

model::data::ValuePtr DataGridView::query_cell_value() const {
  auto positions = selected_positions();
  g_return_val_if_fail(!positions.empty(), nullptr);
  auto row = row_at(positions.front());
  g_return_val_if_fail(row && static_cast<std::size_t>(m_column_active) < row->get_n_values(), nullptr);
  return row->get_value_at(static_cast<std::size_t>(m_column_active));
}

Glib::RefPtr<RowModel> DataGridView::paste_text(std::string_view text) {
  // The transposed layout keeps no edits.
  if (text.empty() || !m_shown || get_transposed()) return {};
  // Views into the text: a pasted file is not copied line by line and cell by cell.
  std::vector<std::string_view> lines;
  const std::string_view whole = text;
  for (std::size_t start = 0;;) {
    const auto end = whole.find('\n', start);
    lines.push_back(whole.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // A block copied from a table ends with a line break: that ends its last row, it adds none.
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  for (auto& line : lines)
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (lines.size() > 1 && get_mode() == "live") set_submit_mode("cache");

  auto positions = selected_positions();
  auto new_row = [&](const Glib::RefPtr<RowModel>& after) {
    auto row = m_shown->new_row();
    const int index = after ? m_shown->index_of(*after) : -1;
    if (index < 0) m_shown->append(row);
    else m_shown->insert(row, index + 1);
    // Only the pasted cells are written; the others keep their defaults for the server.
    adopt_new_row(row);
    return row;
  };
  Glib::RefPtr<RowModel> row = positions.empty() ? new_row({}) : row_at(positions.front());
  const auto& columns = m_shown->get_columns();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) {
      if (positions.empty()) row = new_row({});
      else if (i < positions.size()) row = row_at(positions[i]);
      else row = new_row(row);
    }
    std::vector<std::string_view> cells;
    for (std::size_t start = 0;;) {
      const auto end = lines[i].find('\t', start);
      cells.push_back(lines[i].substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    edit(row);
    for (std::size_t j = 0; j < cells.size() && j < columns.size(); ++j)
      update(row, static_cast<unsigned>(j), static_cast<unsigned>(columns[j]->get_data_type()), cells[j]);
    const int index = m_shown->index_of(*row);
    if (index >= 0) m_shown->notify_items_changed(static_cast<guint>(index), 1, 1);
  }
  return row;
}

namespace {

// A clipboard text being read a piece at a time.
struct ClipboardRead {
  Glib::RefPtr<Gio::InputStream> stream;
  std::string text;
  Glib::RefPtr<Gio::Cancellable> cancellable;
  std::function<void(std::string_view, std::exception_ptr)> done;
};

void read_pieces(const std::shared_ptr<ClipboardRead>& read) {
  constexpr gsize PIECE = 1 << 20;
  read->stream->read_bytes_async(
      PIECE,
      [read](const Glib::RefPtr<Gio::AsyncResult>& result) {
        if (read->cancellable->is_cancelled()) return;
        try {
          auto bytes = read->stream->read_bytes_finish(result);
          gsize size = 0;
          const auto* data = bytes ? static_cast<const char*>(bytes->get_data(size)) : nullptr;
          if (data && size > 0) {
            read->text.append(data, size);
            return read_pieces(read);
          }
        } catch (...) {
          return read->done({}, std::current_exception());
        }
        if (!g_utf8_validate(read->text.data(), static_cast<gssize>(read->text.size()), nullptr)) {
          std::unique_ptr<char, decltype(&g_free)> valid(
              g_utf8_make_valid(read->text.data(), static_cast<gssize>(read->text.size())), &g_free);
          read->text = valid.get();
        }
        read->done(read->text, {});
      },
      read->cancellable);
}

}  // namespace

void DataGridView::read_clipboard_text(std::function<void(std::string_view, std::exception_ptr)> done) {
  auto clipboard = get_clipboard();
  // This program's own text is taken from the clipboard's content as it is, copied once.
  if (clipboard->is_local()) {
    std::shared_ptr<GValue> value(new GValue(G_VALUE_INIT), [](GValue* held) {
      if (G_IS_VALUE(held)) g_value_unset(held);
      delete held;
    });
    g_value_init(value.get(), G_TYPE_STRING);
    GdkContentProvider* content = gdk_clipboard_get_content(clipboard->gobj());
    if (content && gdk_content_provider_get_value(content, value.get(), nullptr)) {
      Glib::signal_idle().connect_once([closing = m_cancellable, done = std::move(done), value] {
        if (closing->is_cancelled()) return;
        const char* text = g_value_get_string(value.get());
        done(text ? std::string_view(text) : std::string_view(), {});
      });
      return;
    }
  }
  // Another program's, as a stream a piece at a time: the whole text read at once is copied several
  // times in one turn of the main loop, which a file on the clipboard stops for seconds.
  auto read = std::make_shared<ClipboardRead>();
  read->cancellable = m_cancellable;
  read->done = std::move(done);
  clipboard->read_async(
      {"text/plain;charset=utf-8"}, Glib::PRIORITY_DEFAULT,
      [clipboard, read](const Glib::RefPtr<Gio::AsyncResult>& result) {
        if (read->cancellable->is_cancelled()) return;
        try {
          Glib::ustring mime;
          read->stream = clipboard->read_finish(result, mime);
        } catch (const Glib::Error&) {
          // No UTF-8 text on offer: the toolkit converts what there is.
          clipboard->read_text_async(
              [clipboard, read](const Glib::RefPtr<Gio::AsyncResult>& text) {
                if (read->cancellable->is_cancelled()) return;
                try {
                  const auto whole = clipboard->read_text_finish(text);
                  read->done(whole.raw(), {});
                } catch (...) {
                  read->done({}, std::current_exception());
                }
              },
              read->cancellable);
          return;
        }
        read_pieces(read);
      },
      m_cancellable);
}

void DataGridView::rows_new_and_paste(vossa::foundation::AsyncCallback<Glib::RefPtr<RowModel>> callback) {
  read_clipboard_text([this, callback](std::string_view text, std::exception_ptr error) {
    Glib::RefPtr<RowModel> row;
    try {
      if (error) std::rethrow_exception(error);
      row = paste_text(text);
    } catch (const Glib::Error& failure) {
      dialogs::MessageBox::error(this, Glib::ustring::compose(_("Failed to read clipboard data: %1"), failure.what()),
                                 "");
    }
    if (callback) callback(std::make_shared<vossa::foundation::AsyncResult<Glib::RefPtr<RowModel>>>(row));
  });
}

Glib::RefPtr<RowModel> DataGridView::rows_new_and_paste_finish(
    const std::shared_ptr<vossa::foundation::AsyncResult<Glib::RefPtr<RowModel>>>& result) {
  return result->get();
}

void DataGridView::rows_delete() {
  auto positions = selected_positions();
  if (positions.empty()) return;
  auto origin = get_model_origin();
  if (!origin) return;
  if (get_transposed()) {
    // Selected lines are columns here: delete the origin row of the active column.
    const int index = m_column_active < 1 ? 0 : m_column_active - 1;
    if (static_cast<guint>(index) < origin->get_n_rows()) delete_row(index);
  } else {
    std::vector<Glib::RefPtr<RowModel>> rows;
    for (auto position : positions) rows.push_back(row_at(position));
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      const int index = *it ? origin->index_of(**it) : -1;
      if (index >= 0) delete_row(index);
    }
  }
  update_toolbar_classes(true);
}

void DataGridView::get_cursor_position(int& row, int& column) const {
  row = 0;
  if (m_row_active && m_shown) row = m_shown->index_of(*m_row_active) + 1;
  column = m_column_active + 1;
}

void DataGridView::set_cursor_position(int row, int column) {
  show_all_rows();
  if (row < 1 || static_cast<guint>(row) > m_selector->get_n_items()) return;
  m_selector->select_item(static_cast<guint>(row - 1), true);
  if (column >= 1) m_column_active = column - 1;
  bring_into_view(static_cast<guint>(row - 1));
}

void DataGridView::bring_into_view(guint position) {
  // GTK 4.8's list asked to scroll to an item before it has laid out its rows (a page just loaded, or
  // not on screen yet) keeps no place and draws one row until it is scrolled again. The grid scrolls
  // itself once they are laid out: its rows are one line each, all as high.
  stop_placing();
  auto scroll = [this, position] {
    auto frames = std::make_shared<int>(0);
    m_place_tick = m_view_table->add_tick_callback([this, frames, position](const Glib::RefPtr<Gdk::FrameClock>&) {
      // The frame after the one that lays the rows out.
      if ((*frames)++ == 0) return true;
      m_place_tick = 0;
      auto adjustment = m_view_table->get_vadjustment();
      const guint rows = m_selector->get_n_items();
      if (!adjustment || position >= rows) return false;
      const double height = adjustment->get_upper() / rows, top = height * position;
      const double page = adjustment->get_page_size(), value = adjustment->get_value();
      if (top < value || top + height > value + page)
        adjustment->set_value(std::clamp(top - page / 3, 0.0, std::max(0.0, adjustment->get_upper() - page)));
      return false;
    });
  };
  if (m_view_table->get_mapped()) return scroll();
  m_place_on_map = m_view_table->signal_map().connect([this, scroll] {
    m_place_on_map.disconnect();
    scroll();
  });
}

bool DataGridView::goto_cell(const std::string& position) {
  const std::string text = trim(position);
  if (text.empty()) return false;
  const auto colon = text.find(':');
  auto number = [](const std::string& part, int& out) {
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos) return false;
    const long long value = std::strtoll(part.c_str(), nullptr, 10);
    if (value < 1 || value > INT_MAX) return false;
    out = static_cast<int>(value);
    return true;
  };
  int row = 0, column = m_column_active + 1;
  show_all_rows();
  if (!number(trim(text.substr(0, colon)), row)) return false;
  if (colon != std::string::npos && !number(trim(text.substr(colon + 1)), column)) return false;
  if (static_cast<guint>(row) > m_selector->get_n_items()) return false;
  set_cursor_position(row, column);
  return true;
}

// ---- copying -----------------------------------------------------------------------------------

CopySource DataGridView::copy_source(bool for_sql) const {
  CopySource source;
  if (!m_shown) return source;
  auto positions = selected_positions();
  const bool transposed = get_transposed() && m_other;
  auto key_flags = [](const TableModel& model, const std::vector<std::size_t>& columns) {
    std::vector<bool> keys(columns.size(), false);
    for (auto flag : {model::data::COLUMN_PRIMARY_KEY, model::data::COLUMN_UNIQUE_KEY}) {
      bool any = false;
      for (std::size_t i = 0; i < columns.size(); ++i)
        if (model.get_columns()[columns[i]]->has_flag(flag)) keys[i] = any = true;
      if (any) break;
    }
    return keys;
  };
  if (!transposed) {
    std::vector<std::size_t> columns;
    for (std::size_t i = 0; i < m_shown->get_n_columns(); ++i) columns.push_back(i);
    auto keys = key_flags(*m_shown, columns);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const auto& column = *m_shown->get_columns()[i];
      source.fields.push_back(
          {column.get_name(), column.get_data_type(), keys[i], column.has_flag(model::data::COLUMN_GENERATED)});
    }
    for (auto position : positions) {
      auto row = row_at(position);
      if (!row) continue;
      CopySource::Item item;
      for (std::size_t i = 0; i < columns.size(); ++i) item.values.push_back(row->get_value_at(i));
      source.items.push_back(std::move(item));
    }
    return source;
  }
  const auto& origin = *m_other;
  if (for_sql) {
    // Origin rows, with the origin columns the user selected.
    std::vector<std::size_t> columns(positions.begin(), positions.end());
    std::erase_if(columns, [&](std::size_t c) { return c >= origin.get_n_columns(); });
    auto keys = key_flags(origin, columns);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const auto& column = *origin.get_columns()[columns[i]];
      source.fields.push_back(
          {column.get_name(), column.get_data_type(), keys[i], column.has_flag(model::data::COLUMN_GENERATED)});
    }
    for (guint r = 0; r < origin.get_n_rows(); ++r) {
      auto row = origin.get_row(r);
      CopySource::Item item;
      for (auto c : columns) item.values.push_back(row->get_value_at(c));
      source.items.push_back(std::move(item));
    }
    return source;
  }
  source.transposed = true;
  for (std::size_t i = 1; i < m_shown->get_n_columns(); ++i)
    source.fields.push_back({m_shown->get_columns()[i]->get_name(), model::data::DataType::STRING, false, false});
  for (auto position : positions) {
    auto row = row_at(position);
    if (!row) continue;
    CopySource::Item item;
    auto name = row->get_value_at(0);
    item.name = name ? name->to_string() : std::string();
    auto& values = row->get_values();
    item.values.assign(values.begin() + (values.empty() ? 0 : 1), values.end());
    source.items.push_back(std::move(item));
  }
  return source;
}

void DataGridView::columns_copy_name(bool full) {
  g_return_if_fail(m_shown && static_cast<std::size_t>(m_column_active) < m_shown->get_n_columns());
  std::string name;
  if (get_transposed()) {
    // The line the user picked names the origin column.
    auto positions = selected_positions();
    auto row = positions.empty() ? m_row_active : row_at(positions.front());
    auto value = row ? row->get_value_at(0) : nullptr;
    name = value ? value->to_string() : std::string();
  } else {
    name = m_shown->get_columns()[static_cast<std::size_t>(m_column_active)]->get_name();
  }
  if (name.empty()) return;
  auto origin = get_model_origin();
  clipboard_update(full && origin ? origin->get_entity() + "." + name : name);
}

// ---- transposition -----------------------------------------------------------------------------

Glib::RefPtr<TableModel> DataGridView::transpose_model(const TableModel& origin) {
  auto model = origin.get_statements().empty() ? TableModel::create_with_names(origin.get_schema(), origin.get_entity())
                                               : TableModel::create_with_sql(origin.get_statements());
  const guint n = origin.get_n_rows();
  auto& columns = model->get_columns();
  columns.push_back(model::data::ColumnModel::create_full("", model::data::DataType::STRING));
  for (guint k = 0; k < n; ++k)
    columns.push_back(model::data::ColumnModel::create_full(std::to_string(k + 1), model::data::DataType::STRING));
  std::vector<Glib::RefPtr<RowModel>> origin_rows;
  origin_rows.reserve(n);
  for (guint k = 0; k < n; ++k) origin_rows.push_back(origin.get_row(k));
  for (std::size_t j = 0; j < origin.get_n_columns(); ++j) {
    std::vector<model::data::ValuePtr> values;
    values.reserve(n + 1);
    values.push_back(model::data::ValueString::create(origin.get_columns()[j]->get_name()));
    for (auto& row : origin_rows) values.push_back(row->get_value_at(j));
    auto row = RowModel::create_with_values(std::move(values));
    model->append(row);
    row->set_version(model::data::ROW_UNCHANGED);
  }
  return model;
}

void DataGridView::transpose(bool on) {
  if (on) {
    if (!m_shown) return;
    auto transposed = m_other ? m_other : transpose_model(*m_shown);
    m_other = m_shown;
    m_shown = transposed;
  } else {
    if (!m_other) return;
    std::swap(m_shown, m_other);
  }
}

void DataGridView::set_transposed(bool on) {
  build_popovers();
  m_btn_layout_transpose->set_active(on);
}

namespace {
// Each row becomes a column of the transposed layout: past this many it takes long to build and is
// of little use, so the user is asked first.
constexpr guint transpose_question_rows = 2000;
constexpr const char* transpose_agreed = "orvandel-transpose-agreed";
}  // namespace

void DataGridView::transpose_toggled() {
  const bool on = get_transposed();
  auto* button = G_OBJECT(m_btn_layout_transpose->gobj());
  if (on && !m_other && m_shown && m_shown->get_n_rows() > transpose_question_rows &&
      !g_object_get_data(button, transpose_agreed)) {
    const guint rows = m_shown->get_n_rows();
    // Off until the answer; turning it off again here only redraws the same rows.
    m_btn_layout_transpose->set_active(false);
    dialogs::MessageBox::ask_yes_no_async(
        *this, Glib::ustring::compose(_("Transpose %1 rows?"), rows),
        _("Each row becomes a column: so many take long to show and are hard to read."), false, "", "",
        [this, closing = m_cancellable, button](const dialogs::MessageBox::AnswerResult& result) {
          if (closing->is_cancelled()) return;
          std::string answer;
          try {
            answer = dialogs::MessageBox::ask_yes_no_finish(result);
          } catch (const std::exception&) {
          }
          if (answer != "yes") return;
          g_object_set_data(button, transpose_agreed, GINT_TO_POINTER(1));
          m_btn_layout_transpose->set_active(true);
          g_object_set_data(button, transpose_agreed, nullptr);
        });
    return;
  }
  transpose(on);
  redisplay();
}

void DataGridView::maintain_transposed(const Glib::RefPtr<TableModel>& model, const Glib::RefPtr<RowModel>& row,
                                       int index, StoreAction action) {
  if (!m_other || !m_shown) return;
  auto& columns = m_shown->get_columns();
  auto renumber = [&](std::size_t from) {
    for (std::size_t c = from; c < columns.size(); ++c) columns[c]->set_name(std::to_string(c));
  };
  const guint n = m_shown->get_n_rows();
  switch (action) {
    case StoreAction::SELECT:
      if (model) m_shown = transpose_model(*model);
      break;
    case StoreAction::DELETE: {
      const std::size_t at = static_cast<std::size_t>(index) + 1;
      if (index < 0 || at >= columns.size()) break;
      columns.erase(columns.begin() + static_cast<std::ptrdiff_t>(at));
      renumber(at);
      for (guint j = 0; j < n; ++j) {
        auto& values = m_shown->get_row(j)->get_values();
        if (at < values.size()) values.erase(values.begin() + static_cast<std::ptrdiff_t>(at));
      }
      break;
    }
    case StoreAction::INSERT:
    case StoreAction::APPEND: {
      if (!row) break;
      const bool append =
          action == StoreAction::APPEND || index < 0 || static_cast<std::size_t>(index) + 1 >= columns.size();
      columns.push_back(
          model::data::ColumnModel::create_full(std::to_string(columns.size()), model::data::DataType::STRING));
      const std::size_t at = append ? columns.size() - 1 : static_cast<std::size_t>(index) + 1;
      renumber(at);
      for (guint j = 0; j < n; ++j) {
        auto& values = m_shown->get_row(j)->get_values();
        auto value = row->get_value_at(j);
        if (append || at >= values.size()) values.push_back(value);
        else values.insert(values.begin() + static_cast<std::ptrdiff_t>(at), value);
      }
      break;
    }
    case StoreAction::UPDATE: break;
  }
}

}  // namespace orvandel::interface::datagrid
