/*
 * Shows a table model as a grid, as a form for one record or as text, with a toolbar to edit,
 * page, copy and transpose it. Four parts made by the constructor do much of the work (editing,
 * clipboard, pages, columns) and share the rows in m_rows; many methods here only pass a call on
 * to them. The view itself wires the widgets, makes the popovers on demand and follows the active
 * row and column. What its owner has to do, such as saving rows or turning them into text, leaves
 * as a signal. The names of the menu buttons hold the chosen mode, layout and format.
 */
#include "interface/datagrid/data_grid_view.hpp"

#include <cmath>
#include <string_view>

#include <giomm/menumodel.h>
#include <glibmm/i18n.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/columnview.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/paned.h>
#include <gtkmm/popover.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/slicelistmodel.h>
#include <gtkmm/sorter.h>
#include <gtkmm/sortlistmodel.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/stack.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>

#include "interface/datagrid/data_grid_style.hpp"
#include "interface/datagrid/grid_cell.hpp"
#include "interface/datagrid/grid_clipboard.hpp"
#include "interface/datagrid/grid_columns.hpp"
#include "interface/datagrid/grid_editing.hpp"
#include "interface/datagrid/grid_pager.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/setting/data_grid_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/widgets/toolbar.hpp"

namespace orvandel::interface::datagrid {

using model::data::RowModel;
using model::data::TableModel;

namespace {

// The last child of the button's box is taken for its label. A button built in another way gives
// an empty text, not a failure.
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
  // G_BINDING_SYNC_CREATE copies the source's value at once, so the target is right before the
  // first change. The binding works one way only, and GObject drops it when either widget is
  // finalized.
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

}  // namespace

// GridClipboard takes *m_editing, so m_editing has to be declared, and with that constructed,
// before m_clipboard. The template is bound in the body because it hands widgets to the parts,
// which must exist by then.
DataGridView::DataGridView()
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      m_editing(std::make_unique<GridEditing>(*this, m_rows)),
      m_clipboard(std::make_unique<GridClipboard>(*this, m_rows, *m_editing)),
      m_pager(std::make_unique<GridPager>(*this, m_rows)),
      m_columns(std::make_unique<GridColumns>(*this, m_rows)) {
  set_hexpand(true);
  set_vexpand(true);
  set_focusable(true);
  bind_template(helpers::create_builder("/app/gtk/Datagrid/view_data.ui"));
}

DataGridView::~DataGridView() {
  // The parts were given this view and m_rows by reference, so all four are closed here, while the
  // members they work with still exist.
  m_editing->close();
  m_clipboard->close();
  m_columns->close();
  m_pager->close();
}

void DataGridView::bind_template(const Glib::RefPtr<Gtk::Builder>& builder) {
  using helpers::get_widget;
  auto& root = get_widget<Gtk::Box>(builder, "root");
  // Qualified because IStorable has an append too, the one the append button calls for a new row.
  Gtk::Box::append(root);
  m_pager->bind_fetch_bar(get_widget<Gtk::Box>(builder, "box_fetching"),
                          get_widget<Gtk::Label>(builder, "lbl_fetching"));
  get_widget<Gtk::Button>(builder, "btn_fetch_stop").signal_clicked().connect([this] { m_signal_stop_request.emit(); });
  m_rows.bind(helpers::get_object<Gtk::SortListModel>(builder, "collator"),
              helpers::get_object<Gtk::MultiSelection>(builder, "selector"));
  m_pager->bind_slice(helpers::get_object<Gtk::SliceListModel>(builder, "slice"));
  m_languages = helpers::get_object<Gtk::StringList>(builder, "model_code_language");
  m_view_table = &get_widget<Gtk::ColumnView>(builder, "view_table");
  m_view_form = &get_widget<Gtk::ListBox>(builder, "view_form");
  m_view_text = &get_widget<Gtk::TextView>(builder, "view_text");
  m_scroll_form = &get_widget<Gtk::ScrolledWindow>(builder, "scroll_form");
  m_stack = &get_widget<Gtk::Stack>(builder, "stack");
  m_paned_main = &get_widget<Gtk::Paned>(builder, "paned_main");
  m_paned_table = &get_widget<Gtk::Paned>(builder, "paned_table");
  m_viewer = &get_widget<Gtk::Box>(builder, "viewer");
  m_editing->place_notice_after(*m_paned_main);
  m_toolbar = &helpers::get_derived_widget<widgets::Toolbar>(builder, "toolbar", widgets::ToolbarStyle::BOTH,
                                                             Gtk::IconSize::NORMAL);
  m_btn_submit_mode = &get_widget<Gtk::MenuButton>(builder, "btn_submit_mode");
  m_btn_data_layout = &get_widget<Gtk::MenuButton>(builder, "btn_data_layout");
  m_btn_value_viewer = &get_widget<Gtk::MenuButton>(builder, "btn_value_viewer");
  m_btn_text_format = &get_widget<Gtk::MenuButton>(builder, "btn_text_format");
  auto& page_number = get_widget<Gtk::MenuButton>(builder, "btn_page_number");
  m_pager->bind_page_button(page_number);
  m_btn_record_form = &get_widget<Gtk::ToggleButton>(builder, "btn_record_form");
  // The switchers' popovers are made when one is first opened or set: most grids never open one.
  for (auto* button : {m_btn_submit_mode, m_btn_data_layout, m_btn_value_viewer, m_btn_text_format, &page_number})
    button->set_create_popup_func([this] { build_popovers(); });
  // Hidden by hand, since the binding that ties the viewer to btn_viewer_hide is made only with
  // the popovers.
  m_viewer->set_visible(false);

  // The sort model takes the column view's sorter only while a column is sorted: unsorted, a result
  // of any size is shown as it is, without a key or position per row.
  m_view_table->get_sorter()->signal_changed().connect([this](Gtk::Sorter::Change) {
    auto sorter = m_view_table->get_sorter();
    m_rows.set_sorter(sorter->get_order() == Gtk::Sorter::Order::NONE ? Glib::RefPtr<Gtk::Sorter>() : sorter);
    show_sort_note();
  });
  // A title's click orders the rows loaded here, not the table on the server: the bar says so.
  m_label_sorted = Gtk::make_managed<Gtk::Label>();
  m_label_sorted->set_visible(false);
  m_label_sorted->add_css_class("dim-label");
  m_label_sorted->set_tooltip_text(
      _("A click on a column's title orders the rows loaded here; the Order of the filter bar orders on the server"));
  // The label goes into the bar in front of the button for the first page. If that button has no
  // sibling before it, the label becomes the first child of the bar.
  auto& first = get_widget<Gtk::Widget>(builder, "btn_page_first");
  if (auto* bar = dynamic_cast<Gtk::Box*>(first.get_parent())) {
    if (auto* before = first.get_prev_sibling()) bar->insert_child_after(*m_label_sorted, *before);
    else bar->prepend(*m_label_sorted);
  }
  m_view_text->set_editable(false);

  // Buttons whose visibility follows another one.
  for (const char* id : {"btn_row_append", "btn_rows_delete", "btn_data_save", "btn_data_discard"})
    bind_widgets(m_btn_submit_mode, "visible", get_widget<Gtk::Widget>(builder, id), "visible");
  for (const char* id :
       {"btn_page_first", "btn_page_previous", "btn_page_next", "btn_page_last", "separator_navigation"})
    bind_widgets(&page_number, "visible", get_widget<Gtk::Widget>(builder, id), "visible");
  // The form's pane is visible exactly while the record button is pressed, so set_form_shown only
  // needs to set the button.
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
  m_pager->bind_page_askers(
      {&get_widget<Gtk::Widget>(builder, "btn_data_refresh"), &get_widget<Gtk::Widget>(builder, "btn_page_first"),
       &get_widget<Gtk::Widget>(builder, "btn_page_previous"), &get_widget<Gtk::Widget>(builder, "btn_page_next"),
       &get_widget<Gtk::Widget>(builder, "btn_page_last"), &page_number});
  // Only pressing the button needs work here: when it is released, the binding above hides the
  // form.
  m_btn_record_form->signal_toggled().connect([this] {
    if (m_btn_record_form->get_active()) form_toggled();
  });
  m_columns->signal_turned().connect([this] { redisplay(); });
  // The two arguments give a range that may have changed, not the selection itself, so
  // selection_changed asks m_rows for the selected positions.
  m_rows.selection().signal_selection_changed().connect([this](guint, guint) { selection_changed(); });
  // The cells' clicks, keys and pointer are answered by the column view.
  attach_cell_events(*this, *m_view_table);
  // After the cells and their fields, which keep their own Ctrl+C, Ctrl+V and Delete while edited.
  auto keys = Gtk::EventControllerKey::create();
  // The false connects the handler ahead of the default one, so its result decides whether the key
  // goes any further.
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType state) { return m_clipboard->table_key(keyval, state); }, false);
  add_controller(keys);
}

void DataGridView::build_popovers() {
  // m_btn_submit_live doubles as the mark that the popovers exist, so callers can call this method
  // freely before they touch a popover widget. The mark is set before any handler is connected, so
  // a nested call returns at once.
  if (m_btn_submit_live) return;
  using helpers::get_widget;
  auto builder = Gtk::Builder::create();
  // The language list belongs to the first builder file. It is exposed under its id before the
  // second file is parsed, so that the file can refer to the same object.
  builder->expose_object("model_code_language", m_languages);
  helpers::ensure_widget_types();
  builder->add_from_resource("/app/gtk/Datagrid/view_data_popovers.ui");
  m_btn_submit_live = &get_widget<Gtk::ToggleButton>(builder, "btn_submit_live");
  m_btn_submit_cache = &get_widget<Gtk::ToggleButton>(builder, "btn_submit_cache");
  m_btn_submit_transaction = &get_widget<Gtk::ToggleButton>(builder, "btn_submit_transaction");
  m_btn_viewer_hide = &get_widget<Gtk::ToggleButton>(builder, "btn_viewer_hide");
  m_btn_format_code = &get_widget<Gtk::ToggleButton>(builder, "btn_format_code");
  m_btn_format_dsv = &get_widget<Gtk::ToggleButton>(builder, "btn_format_dsv");
  m_entry_dsv_separator = &get_widget<Gtk::Entry>(builder, "entry_dsv_separator");
  m_check_dsv_header = &get_widget<Gtk::CheckButton>(builder, "check_dsv_header");
  m_combo_code_language = &get_widget<Gtk::DropDown>(builder, "combo_code_language");
  // From here the menu buttons own the popovers, which keeps the plain widget pointers taken above
  // valid after the local builder is gone.
  m_btn_submit_mode->set_popover(get_widget<Gtk::Popover>(builder, "popover_switcher_submits"));
  m_btn_data_layout->set_popover(get_widget<Gtk::Popover>(builder, "popover_switcher_layouts"));
  m_btn_value_viewer->set_popover(get_widget<Gtk::Popover>(builder, "popover_switcher_viewers"));
  m_btn_text_format->set_popover(get_widget<Gtk::Popover>(builder, "popover_switcher_formats"));
  m_pager->get_page_button().set_popover(get_widget<Gtk::Popover>(builder, "edit_page_number"));

  // What the buttons already show, before the handlers that follow a change.
  const std::string mode = get_mode();
  for (auto* toggle : {m_btn_submit_live, m_btn_submit_cache, m_btn_submit_transaction})
    if (toggle->get_name() == Glib::ustring(mode)) toggle->set_active(true);
  m_pager->bind_page_popover(get_widget<Gtk::SpinButton>(builder, "spin_page_limit"),
                             get_widget<Gtk::SpinButton>(builder, "spin_page_number"),
                             get_widget<Gtk::Button>(builder, "btn_page_go"));
  // Selected before the language handler is connected below, so filling the drop-down asks for no
  // text.
  if (m_languages->get_n_items() > 0) select_first_language();

  // The binding is inverted: while "hide" is pressed the viewer is not visible, and releasing it
  // for any other viewer shows the pane.
  bind_widgets(m_btn_viewer_hide, "active", *m_viewer, "visible", true);
  bind_widgets(m_btn_format_dsv, "active", get_widget<Gtk::Widget>(builder, "box_dsv_options"), "sensitive");
  bind_widgets(m_btn_format_code, "active", get_widget<Gtk::Widget>(builder, "box_code_options"), "sensitive");
  m_columns->bind_transpose_button(get_widget<Gtk::ToggleButton>(builder, "btn_layout_transpose"));

  // A toggle signals when it is released as well as when it is pressed. The test lets only the
  // pressed one through, so going from table to text calls the handler once, with the text button.
  // The pointer and the handler are captured by value because the signal outlives this call.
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
  // The true marks the SQL formats, which request_text builds from the origin model, so they are
  // written from the real rows and columns even while the grid is transposed.
  connect_group(
      {"btn_format_insert", "btn_format_values", "btn_format_update", "btn_format_delete", "btn_format_where"},
      [this](Gtk::ToggleButton& t) { format_toggled(t, true); });
  connect_group({"btn_format_dsv", "btn_format_json", "btn_format_yaml", "btn_format_xml", "btn_format_markdown",
                 "btn_format_html", "btn_format_pretty", "btn_format_code"},
                [this](Gtk::ToggleButton& t) { format_toggled(t, false); });
  // The two DSV options are sensitive only while the DSV toggle is pressed, so the format can be
  // given as a fixed name here.
  m_entry_dsv_separator->signal_changed().connect([this] { request_text("dsv", false); });
  m_check_dsv_header->signal_toggled().connect([this] { request_text("dsv", false); });
  m_language_changed = m_combo_code_language->property_selected().signal_changed().connect([this] {
    const guint selected = m_combo_code_language->get_selected();
    // With nothing selected GTK reports the largest guint, which is beyond any item count and
    // stops here.
    if (selected >= m_languages->get_n_items()) return;
    const std::string language = m_languages->get_string(selected);
    const Glib::ustring text = Glib::ustring::compose(_("Source code: %1"), language);
    // The language becomes the name of both buttons. The format button needs it because redisplay
    // asks for the format by that name, and the toggle needs it because format_toggled copies its
    // name to the format button.
    for (Gtk::Widget* button :
         {static_cast<Gtk::Widget*>(m_btn_format_code), static_cast<Gtk::Widget*>(m_btn_text_format)})
      button->set_name(language);
    if (auto* label = label_widget(*m_btn_text_format)) label->set_text(text);
    request_text(language, false);
  });
}

void DataGridView::initialize(const std::shared_ptr<setting::UserSetting>& setting, bool editable) {
  // This visibility is the editable state itself: get_editable reads it, and the append, delete,
  // save and discard buttons are bound to it. Hiding the button therefore makes the whole toolbar
  // read-only.
  m_btn_submit_mode->set_visible(editable);
  DataGridStyle::get_default().initialize(setting);
  if (setting && setting->get_datagrid()) {
    switch (setting->get_datagrid()->get_submit_mode()) {
      case 0:
        // As long as the popovers do not exist, no mode has been chosen and the button still has
        // the name from its template. So only its tooltip, label and icon are set, and the
        // popovers stay unmade.
        if (m_btn_submit_live) {
          set_submit_mode("live");
        } else {
          // What choosing live mode in its menu shows, without making the menu.
          m_btn_submit_mode->set_tooltip_text(_("Save data while row changed"));
          if (auto* label = label_widget(*m_btn_submit_mode)) label->set_text(_("Live mode"));
          if (auto* image = image_widget(*m_btn_submit_mode)) image->set_from_icon_name("view-continuous-symbolic");
        }
        break;
      // Unlike live mode above, this one makes the popovers: pressing the toggle runs
      // submit_toggled, which names the button and sends the mode request.
      case 1: set_submit_mode("cache"); break;
      case 2: set_submit_mode("transaction"); break;
      default: break;
    }
  }
  // A menu that cannot be loaded is reported in a message box, and the rest of the set-up goes on.
  try {
    m_columns->set_cell_menu(
        helpers::shared_menu("/app/gtk/Datagrid/view_menu.ui", editable ? "menu_content" : "menu_query"));
  } catch (const std::exception& e) {
    dialogs::MessageBox::error(this, e.what(), "");
  }
  update_toolbar_classes(false);
}

bool DataGridView::get_editable() const { return m_btn_submit_mode->get_visible(); }

// ---- cell editing (GridEditing) ----------------------------------------------------------------

void DataGridView::commit_edit() {
  // The edit that enters a row (live mode saves the row left) goes on: its first key is part of it.
  if (auto* cell = m_editing->editing_cell(); cell && is_entering(cell->get_row())) return;
  m_editing->commit_edit();
}

Glib::ustring DataGridView::get_read_only_notice() const { return m_editing->get_read_only_notice(); }

void DataGridView::show_notice(const std::string& text) { m_editing->show_notice(text); }

void DataGridView::editable_editing_handler(GridCell& cell) { m_editing->editable_editing_handler(cell); }

void DataGridView::editable_changed_handler(GridCell& cell) { m_editing->editable_changed_handler(cell); }

void DataGridView::editable_overflow_handler(GridCell& cell, std::string_view text) {
  m_editing->editable_overflow_handler(cell, text);
}

void DataGridView::editable_too_long_handler(GridCell& cell) { m_editing->editable_too_long_handler(cell); }

bool DataGridView::is_generated_column(std::size_t index) const { return m_editing->is_generated_column(index); }

void DataGridView::update_cell_value(const std::optional<std::string>& new_value) {
  m_editing->update_cell_value(new_value);
}

model::data::ValuePtr DataGridView::query_cell_value() const { return m_editing->query_cell_value(); }

std::string DataGridView::get_mode() const { return m_btn_submit_mode->get_name(); }

Gtk::TextView& DataGridView::get_editor() { return *m_view_text; }

bool DataGridView::get_transposed() const { return m_columns && m_columns->get_transposed(); }

Glib::RefPtr<TableModel> DataGridView::get_model_origin() const { return m_rows.origin(get_transposed()); }

void DataGridView::load(const Glib::RefPtr<TableModel>& model) {
  g_return_if_fail(model);
  m_rows.load(model);
  // The model passed in is the untransposed one, so a view that is transposed turns it again
  // before anything is drawn.
  if (get_transposed()) m_columns->transpose(true);
  forget_refusals_elsewhere();
  // A page starts at its top. GTK 4.8's list scrolled down when all its rows are replaced keeps no
  // place in the new ones and shows one row at most, also after a refresh.
  if (auto adjustment = m_view_table->get_vadjustment()) adjustment->set_value(0);
  redisplay();
}

void DataGridView::redisplay() {
  // Any layout but the table asks for a text of the rows and leaves the grid untouched. The grid
  // catches up when the table layout is chosen again, because layout_toggled calls this method
  // too.
  if (m_btn_data_layout->get_name() != "table") {
    if (auto* label = label_widget(*m_btn_text_format)) label->set_visible(true);
    request_text(m_btn_text_format->get_name(), false);
    return;
  }
  m_columns->fit_columns();
  m_pager->show_rows_progressively();
  m_rows.fill_table();
  show_sort_note();
}

void DataGridView::show_sort_note() {
  // With no model loaded the note counts as unsorted, which also keeps the lines below from
  // reading a null model.
  const bool sorted = m_view_table->get_sorter()->get_order() != Gtk::Sorter::Order::NONE && m_rows.shown();
  m_label_sorted->set_visible(sorted);
  if (!sorted) return;
  const std::string rows = std::to_string(m_rows.shown()->get_n_rows());
  // With 200 rows loaded and 5 pages, the note says that the order covers the 200 rows of this
  // page only. With a single page there are no others to mention, and the shorter text is used.
  m_label_sorted->set_text(
      get_page_count() > 1 ? Glib::ustring::compose(_("Ordered: the %1 rows of this page, not the other pages"), rows)
                           : Glib::ustring::compose(_("Ordered: the %1 rows shown"), rows));
}

void DataGridView::request_text(const std::string& format, bool origin) {
  // In the table layout no text is on show, so a changed separator, header option or language
  // sends no request.
  if (m_btn_data_layout->get_name() == "table") return;
  auto model = origin ? get_model_origin() : m_rows.shown();
  if (!model) return;
  // The separator and the header option are read from popover widgets for each format, so the
  // popovers must exist even if the user has never opened one.
  build_popovers();
  m_signal_transform_request.emit(*this, model, format, get_transposed(), m_entry_dsv_separator->get_text(),
                                  m_check_dsv_header->get_active());
}

// Gives a menu button the tooltip, label and icon of the chosen toggle. With with_name it takes
// the name as well, and that name is then the stored choice that get_mode, redisplay and
// request_text read. The viewer button does without it, as m_viewer_name holds that choice.
void DataGridView::mirror(Gtk::MenuButton& target, Gtk::ToggleButton& toggle, bool with_name) {
  target.set_tooltip_text(toggle.get_tooltip_text());
  if (auto* label = label_widget(target)) label->set_text(label_of(toggle));
  if (auto* image = image_widget(target)) image->set_from_icon_name(icon_of(toggle));
  if (with_name) target.set_name(toggle.get_name());
}

void DataGridView::layout_toggled(Gtk::ToggleButton& toggle) {
  mirror(*m_btn_data_layout, toggle, true);
  const std::string name = toggle.get_name();
  // The chart layout uses the stack page of the table; the other layouts have the same name as
  // their page.
  m_stack->set_visible_child(name == "chart" ? "table" : name);
  m_btn_text_format->set_visible(name == "text");
  m_btn_record_form->set_visible(name == "table");
  m_btn_value_viewer->set_visible(name == "table");
  // Pressing the hide toggle, and not just hiding the pane, keeps the toggles, m_viewer_name and
  // the bound visibility in step.
  if (name != "table") {
    m_btn_viewer_hide->set_active(true);
    m_view_text->set_wrap_mode(Gtk::WrapMode::NONE);
  }
  redisplay();
}

void DataGridView::set_layout(const std::string& name) {
  build_popovers();
  // Looks through the children of the popover for the toggle with this widget name; pressing it
  // runs layout_toggled through its signal. The transpose button stands among them but is no
  // layout, so it is passed over. A name that no toggle has changes nothing.
  for (auto* child = m_btn_data_layout->get_popover()->get_child()->get_first_child(); child;
       child = child->get_next_sibling())
    if (auto* toggle = dynamic_cast<Gtk::ToggleButton*>(child);
        toggle && toggle->get_name() == Glib::ustring(name) && toggle != m_columns->get_transpose_button())
      toggle->set_active(true);
}

void DataGridView::set_text_format(const std::string& name) {
  build_popovers();
  for (auto* child = m_btn_text_format->get_popover()->get_child()->get_first_child(); child;
       child = child->get_next_sibling())
    if (auto* toggle = dynamic_cast<Gtk::ToggleButton*>(child); toggle && toggle->get_name() == Glib::ustring(name)) {
      // Pressing a toggle that is already active sends no signal, so in that case the handler is
      // called directly. Without this, asking for the current format again would bring no new
      // text.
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
  // Pressing the toggle leads to submit_toggled. If it is already active, or the name is none of
  // the three, no request is sent.
  if (name == "live") m_btn_submit_live->set_active(true);
  if (name == "cache") m_btn_submit_cache->set_active(true);
  if (name == "transaction") m_btn_submit_transaction->set_active(true);
}

void DataGridView::set_form_shown(bool shown) { m_btn_record_form->set_active(shown); }

bool DataGridView::get_form_shown() const { return m_btn_record_form->get_active(); }

bool DataGridView::get_form_available() const { return m_btn_record_form->get_visible(); }

void DataGridView::submit_toggled(Gtk::ToggleButton& toggle) {
  // The name is copied before the signal goes out, so a receiver that calls get_mode already gets
  // the new mode.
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
  // The viewer gets at least 30 percent of the height. At 1000 pixels h is 300, so a divider at
  // 900 moves up to 700, while one at 500 already leaves enough room and stays.
  const int h = static_cast<int>(std::lround(height * 0.3));
  if (m_viewer_name != "hide" && m_paned_main->get_position() > height - h) m_paned_main->set_position(height - h);
  // The viewer opens on the first selected row and its first column. With no selection, no model
  // or no columns, no bind request is sent and the pane is only shown.
  auto positions = m_rows.selected_positions();
  if (m_viewer_name != "hide" && !positions.empty() && m_rows.shown() && m_rows.shown()->get_n_columns() > 0)
    m_signal_viewer_bind.emit(m_rows.shown(), m_rows.row_at(positions.front()), 0,
                              m_rows.shown()->get_columns()[0]->get_name());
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
  // The form gets at least 30 percent of the width: at 1200 pixels w is 360 and the divider goes
  // no further than 840. A width of 0 means the pane has no size yet, so its position is left
  // alone.
  const int w = static_cast<int>(std::lround(width * 0.3));
  if (width > 0 && m_paned_table->get_position() > width - w) m_paned_table->set_position(width - w);
  auto model = get_model_origin();
  if (!model) return;
  // In a transposed grid a column stands for an origin row, counted from column 1: active column 3
  // gives origin row 2. A column below 1 falls back to row 0.
  if (get_transposed()) {
    const guint index = m_column_active < 1 ? 0 : static_cast<guint>(m_column_active - 1);
    if (index < model->get_n_rows()) m_row_active = model->get_row(index);
  }
  // The form is made when it is first opened, not with the grid.
  if (!m_form_ready) make_form(model);
  // If no row is active yet, the form starts at the first one. An empty model leaves m_row_active
  // as it is.
  if (!m_row_active && model->get_n_rows() > 0) m_row_active = model->get_row(0);
  load_form(model, m_row_active);
}

void DataGridView::update_toolbar_classes(bool changing) {
  // set_css_classes replaces the whole list, which drops the class of the previous state, so
  // "slimbar" has to be named each time. Pending changes win over the editable state.
  m_toolbar->set_css_classes({"slimbar", changing         ? "toolbar-box-changing"
                                         : get_editable() ? "toolbar-box-normal"
                                                          : "toolbar-box-readonly"});
}

void DataGridView::update_transform_languages(const std::vector<std::string>& languages) {
  // The list is filled even when the popovers are still unmade; build_popovers then selects the
  // first language itself.
  for (const auto& language : languages) m_languages->append(language);
  if (!m_combo_code_language) return;
  // Blocked, because the language handler would rename the format button and ask for a text
  // although the user has chosen nothing.
  m_language_changed.block();
  if (!languages.empty()) select_first_language();
  m_language_changed.unblock();
}

void DataGridView::select_first_language() {
  // Needs the popovers and at least one language, and must run while the language handler is
  // blocked or not yet connected. It then does by hand what that handler does for the code toggle,
  // and leaves the format button alone, as its format has not changed.
  m_combo_code_language->set_selected(0);
  const Glib::ustring language = m_languages->get_string(0);
  m_btn_format_code->set_name(language);
  auto* box = dynamic_cast<Gtk::Box*>(m_btn_format_code->get_child());
  if (auto* label = box ? dynamic_cast<Gtk::Label*>(box->get_last_child()) : nullptr)
    label->set_text(Glib::ustring::compose(_("Source code: %1"), language));
}

// ---- pages (GridPager) -------------------------------------------------------------------------

void DataGridView::update_page_info(std::int64_t rows, int limit, int pages, int page) {
  m_pager->update_page_info(rows, limit, pages, page);
}

Gtk::MenuButton& DataGridView::get_page_number() { return m_pager->get_page_button(); }

bool DataGridView::get_rows_known() const { return m_pager->get_rows_known(); }

int DataGridView::get_page_active() const { return m_pager->get_page_active(); }

int DataGridView::get_page_count() const { return m_pager->get_page_count(); }

int DataGridView::get_page_limit() const { return m_pager->get_page_limit(); }

void DataGridView::show_fetching(std::uint64_t rows) { m_pager->show_fetching(rows); }

void DataGridView::show_fetching_page(int page) { m_pager->show_fetching_page(page); }

void DataGridView::end_fetching() { m_pager->end_fetching(); }

bool DataGridView::get_fetching() const { return m_pager->get_fetching(); }

void DataGridView::set_reading(bool reading) { m_pager->set_reading(reading); }

bool DataGridView::get_reading() const { return m_pager->get_reading(); }

void DataGridView::page_refresh() { m_pager->page_refresh(); }

void DataGridView::page_first() { m_pager->page_first(); }

void DataGridView::page_previous() { m_pager->page_previous(); }

void DataGridView::page_next() { m_pager->page_next(); }

void DataGridView::page_last() { m_pager->page_last(); }

void DataGridView::page_custom(double limit, const std::string& page_text) { m_pager->page_custom(limit, page_text); }

void DataGridView::data_discard_clicked_handler() { m_pager->data_discard_clicked_handler(); }

void DataGridView::show_all_rows() const { m_pager->show_all_rows(); }

void DataGridView::get_cursor_position(int& row, int& column) const { m_pager->get_cursor_position(row, column); }

void DataGridView::set_cursor_position(int row, int column) { m_pager->set_cursor_position(row, column); }

bool DataGridView::goto_cell(const std::string& position) { return m_pager->goto_cell(position); }

// ---- selection and rows ------------------------------------------------------------------------

void DataGridView::selection_changed() {
  auto positions = m_rows.selected_positions();
  // An emptied selection keeps the active row, and the form goes on showing it.
  if (positions.empty()) return;
  Glib::RefPtr<TableModel> model;
  if (!get_transposed()) {
    model = m_rows.shown();
    auto row = m_rows.row_at(positions.front());
    // A click on another row leaves the active one: in live mode what was typed into it is saved.
    leave_row(row, false);
    // Set only after leave_row, which compares the new row with the one still stored here.
    m_row_active = row;
  } else {
    model = get_model_origin();
    // The selected lines are origin columns here, so the active row comes from the active column:
    // column 2 gives origin row 1.
    const guint index = m_column_active < 1 ? 0 : static_cast<guint>(m_column_active - 1);
    if (model && index < model->get_n_rows()) m_row_active = model->get_row(index);
  }
  // While get_form_recording is true the form is not loaded again, neither here nor in redraw_row.
  if (m_btn_record_form->get_active() && model && !get_form_recording()) load_form(model, m_row_active);
}

void DataGridView::update_column(unsigned index) { m_column_active = static_cast<int>(index); }

void DataGridView::update_dirty(bool dirty) {
  // Called on a read-only view, this logs a critical message and changes nothing.
  g_return_if_fail(get_editable());
  m_data_dirty = dirty;
  update_toolbar_classes(dirty);
  // The rows still to be saved stand out from the stored ones.
  GridCell::for_each(GTK_WIDGET(m_view_table->gobj()), [](GridCell& cell) { cell.show_pending(); });
  emit_data_changed();
  m_pager->dirty_changed(dirty);
}

void DataGridView::leave_row(const Glib::RefPtr<RowModel>& entering, bool always) {
  // Outside live mode rows are not saved on leaving. There is also nothing to do when no row is
  // active yet or when the row entered is the active one.
  if (!m_row_active || entering == m_row_active || get_mode() != "live") return;
  // The owner saves the rows being left, not the one being entered.
  set_leaving(true, entering);
  // With always set, the save request goes out even if get_rows_to_save is empty. update_active
  // asks for that, while a mere change of the selection sends it only when there are rows to save.
  if (always || !get_rows_to_save().empty()) m_signal_save_request.emit();
  // The mark is lifted as soon as the signal returns, so a receiver must pick the rows to save
  // while it is being called.
  set_leaving(false);
}

void DataGridView::update_active(const Glib::RefPtr<TableModel>& model, const Glib::RefPtr<RowModel>& row, int index,
                                 StoreAction action) {
  if (row == m_row_active) return;
  // Has to run before m_row_active changes, as it works on the row being left.
  leave_row(row, true);
  m_row_active = row;
  // A new row is where the user types next: it is selected and brought into view.
  if (row && (action == StoreAction::APPEND || action == StoreAction::INSERT) && !get_transposed()) {
    // The grid fills its rows progressively, so they are all shown first; otherwise the new row
    // might not have a position yet.
    m_pager->show_all_rows();
    for (guint position = 0; position < m_rows.selection().get_n_items(); ++position)
      if (m_rows.row_at(position) == row) {
        // Sorting can put the new row anywhere, so its position was searched for. Positions count
        // from 0 and the cursor from 1: position 4 becomes row 5, and the column is shifted in the
        // same way.
        set_cursor_position(static_cast<int>(position) + 1, m_column_active + 1);
        break;
      }
  }
  if (get_transposed()) {
    // A change to the origin's rows changes the columns of a transposed grid, so the transposed
    // model is brought up to date and the whole grid is shown again.
    m_columns->maintain_transposed(model, row, index, action);
    redisplay();
  }
  if (row && m_stack->get_visible_child_name() == "table" && m_btn_record_form->get_active()) load_form(model, row);
}

void DataGridView::redraw_row(const Glib::RefPtr<RowModel>& row) {
  // A changed row leaves the selection: a selected one is selected again where it now stands.
  bool selected = false;
  // Noted before the redraw, because afterwards the selection no longer tells whether the row was
  // in it.
  for (auto position : m_rows.selected_positions()) selected = selected || m_rows.row_at(position) == row;
  IStorable::redraw_row(row);
  for (guint position = 0; selected && position < m_rows.selection().get_n_items(); ++position)
    if (m_rows.row_at(position) == row) {
      // The false keeps the other selected rows, so a selection of several rows survives the
      // redraw of one.
      m_rows.selection().select_item(position, false);
      break;
    }
  // The form shows the active row, so a change to any other row does not reload it.
  if (row && row == m_row_active && m_form_ready && m_btn_record_form->get_active() && !get_form_recording())
    load_form(get_model_origin(), row);
}

void DataGridView::rows_delete() {
  auto positions = m_rows.selected_positions();
  if (positions.empty()) return;
  auto origin = get_model_origin();
  if (!origin) return;
  if (get_transposed()) {
    // Selected lines are columns here: delete the origin row of the active column.
    const int index = m_column_active < 1 ? 0 : m_column_active - 1;
    // An active column past the last origin row deletes nothing.
    if (static_cast<guint>(index) < origin->get_n_rows()) delete_row(index);
  } else {
    // The rows themselves are collected before the first deletion, because deleting can shift the
    // positions that follow.
    std::vector<Glib::RefPtr<RowModel>> rows;
    for (auto position : positions) rows.push_back(m_rows.row_at(position));
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      // The index is looked up anew for each row, in the origin and not in the sorted view. A null
      // row, or one the origin does not hold, gives a negative index and is passed over.
      const int index = *it ? origin->index_of(**it) : -1;
      if (index >= 0) delete_row(index);
    }
  }
  update_toolbar_classes(true);
}

// ---- copying -----------------------------------------------------------------------------------

CopySource DataGridView::copy_source(bool for_sql) const { return m_clipboard->copy_source(for_sql); }

void DataGridView::columns_copy_name(bool full) { m_clipboard->columns_copy_name(full); }

// ---- pasting -----------------------------------------------------------------------------------

bool DataGridView::editable_paste_handler(GridCell& cell) { return m_clipboard->editable_paste_handler(cell); }

Glib::RefPtr<RowModel> DataGridView::paste_text(std::string_view text) { return m_clipboard->paste_text(text); }

void DataGridView::rows_new_and_paste(vossa::foundation::AsyncCallback<Glib::RefPtr<RowModel>> callback) {
  m_clipboard->rows_new_and_paste(std::move(callback));
}

Glib::RefPtr<RowModel> DataGridView::rows_new_and_paste_finish(
    const std::shared_ptr<vossa::foundation::AsyncResult<Glib::RefPtr<RowModel>>>& result) {
  return result->get();
}

// ---- columns and transposition (GridColumns) ---------------------------------------------------

void DataGridView::cell_menu_handler(GridCell* cell, double x, double y) { m_columns->cell_menu_handler(cell, x, y); }

Glib::RefPtr<TableModel> DataGridView::transpose_model(const TableModel& origin) {
  return GridColumns::transpose_model(origin);
}

void DataGridView::transpose(bool on) { m_columns->transpose(on); }

void DataGridView::set_transposed(bool on) {
  // The transpose button is part of the popovers and reaches m_columns only when they are made, so
  // they have to exist before the grid is turned.
  build_popovers();
  m_columns->set_transposed(on);
}

}  // namespace orvandel::interface::datagrid
