/*
 * Compares the rows of both sides on a worker and lets the user choose which pairs and kinds of
 * change go on. initialize() starts the engine, and its result goes through show_summaries() into
 * toolbar_button_clicked(), which fills the list by the active filters. The ticks live in the
 * listed rows while these are shown and in m_selected and m_cell_marks otherwise;
 * record_selection() carries them over and must run before the rows are thrown away. m_listed maps
 * a list position back to its summary. completion() hands the choices to the engine and marks the
 * script as stale.
 */
#include "interface/storages/Transform/result_page.hpp"

#include <map>
#include <set>

#include <glibmm/i18n.h>
#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/columnview.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>
#include <gtkmm/paned.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/singleselection.h>
#include <gtkmm/spinner.h>
#include <gtkmm/togglebutton.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/storages/Transform/data_preview.hpp"
#include "interface/storages/Transform/output_page.hpp"
#include "interface/storages/Transform/script_page.hpp"
#include "interface/storages/Transform/transform_assistant.hpp"
#include "interface/widgets/list_cells.hpp"
#include "interface/widgets/table_rows.hpp"
#include "marnel/data/row_model.hpp"
#include "vossa/foundation/async.hpp"

namespace orvandel::interface::storages::transform {

using vossa::transform::UserdataSynchronizer;
using widgets::ListCells;
using widgets::TableRows;

namespace {

// Creates the preview inside the named box, which then owns it. It returns a reference so that the
// constructor can bind its reference members in the initializer list.
DataPreview& preview_in(const Glib::RefPtr<Gtk::Builder>& builder, const char* box) {
  auto* preview = Gtk::make_managed<DataPreview>();
  preview->set_hexpand(true);
  preview->set_vexpand(true);
  // The pair list takes the height of its rows, up to a limit; the rows of both sides get the rest,
  // never less than this, until the divider is moved.
  preview->set_size_request(-1, 270);
  helpers::get_widget<Gtk::Box>(builder, box).append(*preview);
  return *preview;
}

// Rows switched off by the options count as differences here: a pair with 0 inserts, 0 updates, 0
// deletes and 4 switched off sums to 4 and is not identical.
bool changes_nothing(const UserdataSynchronizer::TableSummary& summary) {
  return summary.inserts + summary.updates + summary.deletes + summary.switched_off == 0;
}

// With 2 inserts, 1 update, no deletes and 3 switched off, the untranslated text is "2 to insert,
// 1 to update, 0 to delete, 3 left as they are by the options".
std::string summary_text(const UserdataSynchronizer::TableSummary& summary) {
  if (changes_nothing(summary)) return _("Identical");
  std::string text = Glib::ustring::compose(_("%1 to insert, %2 to update, %3 to delete"), summary.inserts,
                                            summary.updates, summary.deletes);
  // Rows that differ but stay as they are must not read as identical.
  if (summary.switched_off)
    text += Glib::ustring::compose(_(", %1 left as they are by the options"), summary.switched_off).raw();
  return text;
}

// A count with its check box; the box is stored in the row's `mark` column.
class CountCell : public Gtk::Box {
public:
  CountCell(std::size_t count, std::size_t mark)
      : Gtk::Box(Gtk::Orientation::HORIZONTAL, 5), m_count(count), m_mark(mark) {
    m_check.set_valign(Gtk::Align::CENTER);
    m_label.set_valign(Gtk::Align::CENTER);
    m_label.set_xalign(0);
    m_label.set_hexpand(true);
    append(m_check);
    append(m_label);
    // m_binding tells a user's click from bind() setting the box, so showing a row never writes
    // back to it. Without a row there is nothing to write to.
    m_check.signal_toggled().connect([this] {
      if (!m_binding && m_row) TableRows::set_flag(*m_row, m_mark, m_check.get_active());
    });
  }
  void bind(const Glib::RefPtr<model::data::RowModel>& row) {
    m_row = row;
    m_binding = true;
    m_check.set_active(row && TableRows::flag(*row, m_mark));
    m_label.set_text(row ? TableRows::text(*row, m_count) : std::string());
    m_binding = false;
  }
  // Lets go of the row, so a cell waiting for reuse neither keeps it alive nor writes to it.
  void unbind() { m_row.reset(); }

private:
  std::size_t m_count, m_mark;
  Gtk::CheckButton m_check;
  Gtk::Label m_label;
  Glib::RefPtr<model::data::RowModel> m_row;
  bool m_binding = false;
};

// Makes one factory per count column; both column numbers are captured by value, as cells are
// created long after this call returns.
Glib::RefPtr<Gtk::SignalListItemFactory> count_cells(std::size_t count, std::size_t mark) {
  return ListCells::cells<CountCell>([count, mark] { return Gtk::make_managed<CountCell>(count, mark); });
}

// The summary asks for the width of its whole text, and wraps where the window is narrower.
class SummaryCell : public Gtk::Label {
public:
  SummaryCell() {
    set_xalign(0);
    set_wrap(true);
    set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  }
  void bind(const Glib::RefPtr<model::data::RowModel>& row) {
    set_text(row ? TableRows::text(*row, ResultPage::SUMMARY) : std::string());
  }
  void unbind() {}
};

// The pair list's scroller: the divider above the rows of both sides stands at its minimum height,
// which is the height of the listed pairs, between its least and most content heights.
class PairScroller : public Gtk::ScrolledWindow {
protected:
  // A paned may shrink a child down to its minimum, so raising the vertical minimum to the natural
  // height keeps the divider from cutting into the listed pairs. The width is left as measured.
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override {
    Gtk::ScrolledWindow::measure_vfunc(orientation, for_size, minimum, natural, minimum_baseline, natural_baseline);
    if (orientation == Gtk::Orientation::VERTICAL) minimum = natural;
  }
};

// Moves the list of `builder`'s scroller into a PairScroller with the same settings.
void fit_pair_list(const Glib::RefPtr<Gtk::Builder>& builder) {
  auto& built = helpers::get_widget<Gtk::ScrolledWindow>(builder, "scroller_tables");
  auto* scroller = Gtk::make_managed<PairScroller>();
  scroller->set_min_content_height(built.get_min_content_height());
  scroller->set_max_content_height(built.get_max_content_height());
  // Makes the natural height follow the list's content within the two limits above;
  // measure_vfunc() relies on it.
  scroller->set_propagate_natural_height(true);
  auto* list = built.get_child();
  // The extra reference keeps the list alive between leaving its old parent and entering the new
  // one, when no container holds it. It is dropped once the new scroller has taken the list.
  g_object_ref(list->gobj());
  built.unset_child();
  scroller->set_child(*list);
  g_object_unref(list->gobj());
  helpers::get_widget<Gtk::Paned>(builder, "paned").set_start_child(*scroller);
}

}  // namespace

ResultPage::ResultPage(TransformAssistant& wizard)
    : ResultPage(wizard, helpers::create_builder("/app/gtk/Storages/Transform/result.ui")) {}

// A separate constructor takes the builder because the reference members need its widgets before
// the body runs.
ResultPage::ResultPage(TransformAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder)
    : BasePage(wizard),
      view_tables(helpers::get_widget<Gtk::ColumnView>(builder, "view_tables")),
      view_source(preview_in(builder, "source_box")),
      view_target(preview_in(builder, "target_box")),
      m_transform(wizard),
      m_spinner(helpers::get_widget<Gtk::Spinner>(builder, "spinner_compare")),
      m_comparing(helpers::get_widget<Gtk::Label>(builder, "label_compare")),
      m_paned(helpers::get_widget<Gtk::Widget>(builder, "paned")),
      m_empty(helpers::get_widget<Gtk::Widget>(builder, "status_empty")) {
  m_title = _("Result preview");
  fit_pair_list(builder);
  append(helpers::get_widget<Gtk::Widget>(builder, "root"));
  // The names stand in the order of the Column enum, which every access by index relies on. The
  // true flags fall on the five check box columns: 0 and 8 to 11.
  table = TableRows::create({"selection", "source", "target", "insert", "update", "delete", "identical", "summary",
                             "insert_mark", "update_mark", "delete_mark", "identical_mark"},
                            {true, false, false, false, false, false, false, false, true, true, true, true});
  selection = Gtk::SingleSelection::create(table);
  // Nothing is selected by itself; show_summaries() picks the first pair once the list is filled.
  selection->set_autoselect(false);
  selection->set_can_unselect(true);
  view_tables.set_model(selection);
  auto column = [&](const char* id) { return helpers::get_object<Gtk::ColumnViewColumn>(builder, id); };
  column("column_selection")
      ->set_factory(ListCells::check(SELECTION, [this](model::data::RowModel& row, std::size_t, bool active) {
        TableRows::set_flag(row, SELECTION, active);
      }));
  for (const auto& [id, which] : {std::pair{"column_table_source", SOURCE}, std::pair{"column_table_target", TARGET}})
    column(id)->set_factory(ListCells::name(which));
  column("column_rows_summary")->set_factory(ListCells::cells<SummaryCell>([] {
    return Gtk::make_managed<SummaryCell>();
  }));
  const char* counts[] = {"column_rows_insert", "column_rows_update", "column_rows_delete", "column_rows_identical"};
  // Counts and marks must keep the same order in the enum: k = 2 pairs DELETE (5) with DELETE_MARK
  // (10).
  for (std::size_t k = 0; k < 4; ++k) column(counts[k])->set_factory(count_cells(INSERT + k, INSERT_MARK + k));
  selection->property_selected().signal_changed().connect([this] {
    const guint position = selection->get_selected();
    if (position != GTK_INVALID_LIST_POSITION) guarded([this, position] { show_pair(position); });
  });
  // The order fixes the indexes used by toolbar_button_clicked(): 0 is all, 1 to 3 are the kinds
  // of change, 4 is identical.
  for (const char* name : {"all", "insert", "update", "delete", "identical"}) {
    auto* button = &helpers::get_widget<Gtk::ToggleButton>(builder, name);
    m_filters.push_back(button);
    button->signal_toggled().connect([this] { guarded([this] { toolbar_button_clicked(); }); });
  }
}

// m_listed is emptied together with the table, so that record_selection() never asks for rows that
// are gone. If the wizard's engine is not a data synchroniser, the page completes at once with an
// empty list.
void ResultPage::initialize() {
  m_summaries.clear();
  m_listed.clear();
  table->clear();
  table->notify_items_changed(0, 0, 0);
  auto engine = std::dynamic_pointer_cast<UserdataSynchronizer>(m_transform.get_transformer());
  if (!engine) {
    show_summaries({});
    return;
  }
  // The page counts as completed when show_summaries() has run, not when the comparison starts.
  m_state = PageState::INITIALIZED;
  m_empty.set_visible(false);
  m_paned.set_visible(true);
  // Reading every row of both sides can take long: the wizard stays usable meanwhile, but going
  // back would change the options the worker reads.
  m_transform.button_back.set_sensitive(false);
  m_spinner.set_visible(true);
  m_spinner.start();
  m_comparing.set_text(_("Comparing the rows of both sides..."));
  // The worker's function holds its own copies of the engine pointer and of these holds, and uses
  // no member of the page, so it does not depend on the page while it runs.
  auto holds = m_transform.keep_connections();
  vossa::foundation::run_async<std::vector<UserdataSynchronizer::TableSummary>>(
      [engine, holds] {
        // Choices that an earlier completion() left in the engine are cleared before comparing;
        // the next completion() sets them from the check boxes.
        engine->set_excluded({});
        engine->set_left_out({});
        engine->initialize();
        return engine->summaries();
      },
      [this](const std::shared_ptr<vossa::foundation::AsyncResult<std::vector<UserdataSynchronizer::TableSummary>>>&
                 result) {
        // The busy state is undone first, for success and failure alike, before get() can throw
        // the worker's error.
        m_spinner.stop();
        m_spinner.set_visible(false);
        m_comparing.set_text("");
        m_transform.button_back.set_sensitive(true);
        std::string failure;
        try {
          show_summaries(result->get());
          m_paned.set_visible(!m_summaries.empty());
          m_empty.set_visible(m_summaries.empty());
          // A run on the earlier comparison, if there was one, is over: the next one runs this.
          if (m_transform.output_page) m_transform.output_page->renew();
          return;
        } catch (const Glib::Error& error) {
          failure = error.what();
        } catch (const std::exception& error) {
          failure = error.what();
        }
        // After a failure the list is emptied and the output page is not renewed, since there is
        // no new comparison to run.
        show_summaries({});
        dialogs::MessageBox::error(*this, _("Failed to load data"), failure);
      },
      G_PRIORITY_DEFAULT_IDLE, get_cancellable());
}

void ResultPage::show_summaries(std::vector<UserdataSynchronizer::TableSummary> summaries) {
  m_summaries = std::move(summaries);
  // Each new comparison starts with every pair and every kind of change ticked; earlier choices
  // belong to other summaries.
  m_selected.assign(m_summaries.size(), true);
  m_cell_marks.assign(m_summaries.size(), {true, true, true, true});
  // Must come before toolbar_button_clicked(), which records the ticks of the listed rows first.
  // Old positions could point past the new vectors: with 5 pairs before and 2 now, index 4 would
  // be written out of range.
  m_listed.clear();
  toolbar_button_clicked();
  // The change of selection leads to show_pair(), which fills both previews.
  if (!m_listed.empty()) selection->set_selected(0);
  // A script generated from an earlier comparison is stale now.
  if (m_transform.script_page) m_transform.script_page->invalidate();
  m_state = PageState::COMPLETED;
}

// Rebuilds the list from m_summaries without comparing again. The ticks are saved first, because
// clearing the table destroys the rows that hold them.
void ResultPage::toolbar_button_clicked() {
  const bool all = m_filters[0]->get_active();
  record_selection();
  table->clear();
  m_listed.clear();
  for (std::size_t i = 0; i < m_summaries.size(); ++i) {
    const auto& summary = m_summaries[i];
    const std::size_t counts[] = {summary.inserts, summary.updates, summary.deletes};
    // A pair with nothing to change is listed only while Identical is on; one with changes while
    // All or the button of one of its kinds of change is.
    bool shown = changes_nothing(summary) ? m_filters[4]->get_active() : all;
    // With 3 inserts, 0 updates and 1 delete, a pair is hidden while just Update is on and shown
    // while Delete is. A pair whose differences are all switched off has three zero counts, so it
    // needs All.
    for (std::size_t k = 0; k < 3 && !shown; ++k) shown = m_filters[k + 1]->get_active() && counts[k] > 0;
    if (!shown) continue;
    auto mark = [](bool on) { return on ? "true" : "false"; };
    const auto& marks = m_cell_marks[i];
    // The values must follow the order of the Column enum; the ticks are put back from the saved
    // vectors.
    TableRows::append(
        *table, {mark(m_selected[i]), summary.source, summary.target, std::to_string(summary.inserts),
                 std::to_string(summary.updates), std::to_string(summary.deletes), std::to_string(summary.identical),
                 summary_text(summary), mark(marks[0]), mark(marks[1]), mark(marks[2]), mark(marks[3])});
    // Pushed in step with the appended row, so position p in the list always means summary
    // m_listed[p].
    m_listed.push_back(i);
  }
  table->notify_items_changed(0, 0, 0);
}

// Copies the ticks of the listed rows back to their summaries. Pairs hidden by the filters are not
// touched and keep their last recorded choice.
void ResultPage::record_selection() {
  for (guint position = 0; position < m_listed.size(); ++position) {
    auto row = table->get_row(position);
    m_selected[m_listed[position]] = TableRows::flag(*row, SELECTION);
    for (std::size_t k = 0; k < 4; ++k) m_cell_marks[m_listed[position]][k] = TableRows::flag(*row, INSERT_MARK + k);
  }
}

void ResultPage::show_pair(guint position) {
  // Also covers a selection signal that arrives while the list is empty.
  if (position >= m_listed.size()) return;
  const auto& summary = m_summaries[m_listed[position]];
  view_source.preview(_("Source") + std::string(": ") + summary.source, "orvandel-object-table", summary.source_rows);
  view_target.preview(_("Target") + std::string(": ") + summary.target, "orvandel-object-table", summary.target_rows);
}

// Goes through all summaries, not just the listed ones, so a pair unticked and then hidden by a
// filter is still excluded.
void ResultPage::completion() {
  record_selection();
  std::set<std::string> excluded;
  std::map<std::string, int> left_out;
  // Identical rows change nothing: their check box leaves nothing out.
  const int versions[] = {model::data::ROW_INSERTED, model::data::ROW_UPDATED, model::data::ROW_DELETED};
  for (std::size_t i = 0; i < m_summaries.size(); ++i) {
    if (!m_selected[i]) excluded.insert(m_summaries[i].target);
    // The kinds left out are joined as bits per target: with Insert and Delete unticked the value
    // is ROW_INSERTED | ROW_DELETED. A pair with all three ticked gets no entry.
    for (std::size_t k = 0; k < 3; ++k)
      if (!m_cell_marks[i][k]) left_out[m_summaries[i].target] |= versions[k];
  }
  if (auto engine = std::dynamic_pointer_cast<UserdataSynchronizer>(m_transform.get_transformer())) {
    engine->set_excluded(std::move(excluded));
    engine->set_left_out(std::move(left_out));
  }
  // A script generated before may contain pairs or changes that are now left out.
  if (m_transform.script_page) m_transform.script_page->invalidate();
  BasePage::completion();
}

}  // namespace orvandel::interface::storages::transform
