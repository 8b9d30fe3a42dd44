#include "interface/storages/Import/import_assistant.hpp"

#include <adwaita.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <functional>
#include <thread>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/button.h>
#include <gtkmm/columnview.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/label.h>
#include <gtkmm/listview.h>
#include <gtkmm/singleselection.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/switch.h>

#include "interface/storages/Import/columns_page.hpp"
#include "interface/storages/Import/format_page.hpp"
#include "interface/storages/Import/preview_page.hpp"
#include "interface/storages/Import/process_page.hpp"
#include "interface/storages/dsv_options_page.hpp"
#include "interface/storages/summary_page.hpp"
#include "marnel/data/table_model.hpp"
#include "tests/interface/executor/sql_page_test.hpp"
#include "tests/support/gui/file_picker_stub.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/keyboard.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/temp_folder.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/supports/data/extractors/dsv_extractor.hpp"
#include "vossa/supports/data/extractors/json_extractor.hpp"
#include "vossa/supports/data/extractors/xml_extractor.hpp"

namespace orvandel::interface::storages::import::import_assistant_gui_test {
namespace {

namespace extractors = vossa::supports::data::extractors;

// A pipe at `path` and a thread that writes to it as `serve` says. SIGPIPE is ignored meanwhile:
// a reader that has gone shows as a failed write. Going out of scope tells the thread to end and
// waits for it.
class PipeWriter {
public:
  PipeWriter(std::string path, std::function<void(const PipeWriter&)> serve)
      : m_path(std::move(path)), m_ignored(std::signal(SIGPIPE, SIG_IGN)) {
    EXPECT_EQ(mkfifo(m_path.c_str(), 0600), 0);
    m_thread = std::thread([this, serve = std::move(serve)] { serve(*this); });
  }
  ~PipeWriter() {
    m_quit = true;
    m_thread.join();
    std::signal(SIGPIPE, m_ignored);
  }
  bool quitting() const { return m_quit; }
  // The writing end, opened once a reader has opened the pipe (-1 when the test ends first).
  int open() const {
    while (!m_quit) {
      const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        fcntl(fd, F_SETFL, 0);
        return fd;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }

private:
  std::string m_path;
  void (*m_ignored)(int);
  std::atomic<bool> m_quit{false};
  std::thread m_thread;
};

// Rows "N,row N" from `from` to `to`, after the header when `from` is 1. False once the reader has
// gone.
bool write_rows(int fd, int from, int to) {
  std::string text = from == 1 ? "id,name\n" : "";
  for (int i = from; i <= to; ++i) text += std::to_string(i) + ",row " + std::to_string(i) + "\n";
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A message box over `window`, or null.
Gtk::Window* box_over(Gtk::Window& window) {
  for (auto* shown : Gtk::Window::list_toplevels())
    if (shown != &window && shown->get_visible() && shown->get_transient_for() == &window &&
        ADW_IS_MESSAGE_DIALOG(shown->gobj()))
      return shown;
  return nullptr;
}

class ImportAssistantTest : public tests::SqlPageTest {
protected:
  void SetUp() override {
    SqlPageTest::SetUp();
    // Pictures show the page reached, not a slide between two.
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    if (HasFatalFailure()) return;
    ASSERT_FALSE(m_temp.path().empty());
    m_folder = m_temp.path();
    // The rows every format carries, and the table they must end up as.
    const std::string columns = "(id INT PRIMARY KEY, `na,me` VARCHAR(40), amount DECIMAL(10,2), note TEXT)";
    m_db.sql("CREATE TABLE expected " + columns + "; CREATE TABLE target " + columns +
             ";"
             "INSERT INTO expected SELECT seq, CONCAT('n', seq, ',;\"<&>'), seq * 1.25, "
             "  IF(seq % 7 = 0, NULL, CONCAT('line ', seq)) FROM seq_1_to_700;");
  }
  void TearDown() override {
    if (wizard) wizard->destroy();
    SqlPageTest::TearDown();
  }
  // The expected rows as a file of the format, with the source names the mapping must pair.
  std::string fixture(const std::string& format) {
    auto rows = m_connection->execute_as_model(
        "SELECT id AS ID, `na,me` AS ` Name `, amount, note, 'x' AS extra FROM expected ORDER BY id");
    std::shared_ptr<extractors::BaseExtractor> writer;
    if (format == "json") writer = extractors::JsonExtractor::create("json");
    else if (format == "xml") writer = extractors::XmlExtractor::create("xml");
    else writer = extractors::DsvExtractor::create("csv");
    writer->get_options()["HAS_HEADER"] = "true";
    writer->get_options()["TABLENAME"] = "expected";
    if (format == "tsv") writer->get_options()["DELIMITER_COLUMN"] = "\t";
    const std::string path = Glib::build_filename(m_folder, "rows." + format);
    writer->export_to_file(*rows, path);
    return path;
  }
  void open_wizard() {
    wizard = new ImportAssistant(m_connection, m_db.database(), m_db.database(), "target");
    wizard->process_page->set_start_delay(10);
    wizard->present();
    ASSERT_TRUE(tests::iterate_until([&] { return !wizard->columns_page->get_loading(); }));
    // A message box over the wizard takes its size from it.
    ASSERT_TRUE(tests::laid_out(GTK_WIDGET(wizard->gobj())));
  }
  void press(Gtk::Button& button, unsigned expected) {
    tests::click(GTK_WIDGET(button.gobj()));
    ASSERT_TRUE(tests::iterate_until([&] { return wizard->get_position() == expected; }));
  }
  unsigned index_of(BasePage* page) {
    for (unsigned i = 0; i < wizard->get_n_pages(); ++i)
      if (wizard->get_page(i) == page) return i;
    return 0;
  }
  // Chooses the file with the format page's button.
  void choose(unsigned format, const std::string& path) {
    tests::FilePickerStub picker;
    adw_combo_row_set_selected(wizard->format_page->combo_file_format, format);
    wizard->format_page->button_filepath_clicked_handler();
    EXPECT_EQ(picker.last().title, "Open file");
    picker.answer(tests::FilePickerStub::FilePicker::Outcome::CHOSEN, path);
    EXPECT_TRUE(wizard->format_page->get_is_completed());
  }
  // The first rows of a CSV file with a header, on the preview page.
  void preview_with_header(const std::string& path) {
    open_wizard();
    choose(0, path);
    press(wizard->button_next, 1);
    wizard->options_page->switch_has_header.set_active(true);
    press(wizard->button_next, 2);
    ASSERT_TRUE(tests::iterate_until([&] { return !wizard->preview_page->get_loading(); }));
    ASSERT_EQ(wizard->get_model()->get_n_rows(), 500u);
  }
  std::string client(const std::string& sql) {
    auto result = tests::run_client(m_db.account(), m_db.database(), sql);
    EXPECT_TRUE(result.ok) << result.error;
    return result.output;
  }

  tests::TempFolder m_temp{"orvandel-import"};
  std::string m_folder;
  ImportAssistant* wizard = nullptr;
};

TEST_F(ImportAssistantTest, ImportsEachFormatWithAColumnMapping) {
  struct Case {
    unsigned index;
    const char* format;
  };
  for (const Case& c : {Case{0, "csv"}, Case{1, "tsv"}, Case{2, "json"}, Case{3, "xml"}}) {
    SCOPED_TRACE(c.format);
    client("TRUNCATE TABLE target");
    if (wizard) wizard->destroy();
    open_wizard();
    EXPECT_EQ(wizard->get_title(), "Source file - Data import");
    // Without a chosen file Next refuses the page.
    press(wizard->button_next, 0);
    EXPECT_EQ(wizard->get_last_refusal(), "Complete “Source file” first.");
    choose(c.index, fixture(c.format));
    EXPECT_EQ(wizard->get_n_pages(), c.index < 2 ? 6u : 5u);
    if (c.index == 0) save_png(*wizard, "storages_import_format");
    if (wizard->options_page) {
      press(wizard->button_next, 1);
      wizard->options_page->switch_has_header.set_active(true);
      EXPECT_EQ(wizard->get_options()["FORMAT"], c.format);
    }
    press(wizard->button_next, index_of(wizard->preview_page));
    ASSERT_TRUE(tests::iterate_until([&] { return !wizard->preview_page->get_loading(); }));
    ASSERT_TRUE(wizard->get_model());
    EXPECT_EQ(wizard->get_model()->get_n_rows(), 500u);
    adw_combo_row_set_selected(wizard->preview_page->combo_record_limit, 4);
    ASSERT_TRUE(tests::iterate_until([&] { return !wizard->preview_page->get_loading(); }));
    EXPECT_EQ(wizard->get_model()->get_n_rows(), 700u);
    if (c.index == 0) save_png(*wizard, "storages_import_preview");
    press(wizard->button_next, index_of(wizard->columns_page));
    auto& page = *wizard->columns_page;
    ASSERT_TRUE(tests::iterate_until([&] { return !page.get_loading() && page.targets->get_n_items() == 5; }));
    EXPECT_EQ(page.get_table(), "target");
    ASSERT_EQ(page.mappings->get_n_items(), 5u);
    // A source pairs with the target of exactly its name, blanks aside; the rest the user pairs.
    EXPECT_EQ(page.mappings->get_item(0)->get_target(), "");
    EXPECT_EQ(page.mappings->get_item(2)->get_target(), "amount");
    page.mappings->get_item(0)->set_target("id");
    page.mappings->get_item(1)->set_target("na,me");
    if (c.index == 0) save_png(*wizard, "storages_import_columns");
    press(wizard->button_next, index_of(wizard->process_page));
    EXPECT_EQ(wizard->get_options()["ACTION"], "append");
    EXPECT_EQ(wizard->get_options()["CONTINUE"], "false");
    EXPECT_EQ(wizard->get_options()["INCONVERTIBLE"], "default");
    // Back and forward while the run waits or runs start no second run.
    press(wizard->button_back, index_of(wizard->columns_page));
    press(wizard->button_next, index_of(wizard->process_page));
    press(wizard->button_back, index_of(wizard->columns_page));
    press(wizard->button_next, index_of(wizard->process_page));
    ASSERT_TRUE(
        tests::iterate_until([&] { return wizard->process_page->get_is_completed(); }, std::chrono::seconds(60)));
    if (c.index == 0) save_png(*wizard, "storages_import_process");
    press(wizard->button_next, index_of(wizard->summary_page));
    EXPECT_EQ(wizard->get_options()["SUMMARY"], "Import 700 data rows successfully.");
    if (c.index == 0) save_png(*wizard, "storages_import_summary");
    EXPECT_EQ(client("SELECT COUNT(*) FROM target"), "700\n");
    auto checksum = [&](const char* table) {
      std::string out = client(std::string("CHECKSUM TABLE ") + table);
      return out.substr(out.find('\t'));
    };
    EXPECT_EQ(checksum("target"), checksum("expected"));
  }
}

// A file without a header pairs its columns with the table's in order, and the Table drop-down's
// search, typed after a press on it, narrows its list to the tables that match.
TEST_F(ImportAssistantTest, AHeaderlessFileMapsByPositionAndTheTableSearchNarrows) {
  const std::string path = Glib::build_filename(m_folder, "bare.csv");
  Glib::file_set_contents(path, "1,first,2.50,a\n2,second,3.75,b\n");
  m_db.sql("CREATE TABLE other_rows (id INT)");
  open_wizard();
  ASSERT_TRUE(tests::focus_window(GTK_WIDGET(wizard->gobj())));
  choose(0, path);
  press(wizard->button_next, 1);
  wizard->options_page->switch_has_header.set_active(false);
  press(wizard->button_next, 2);
  ASSERT_TRUE(tests::iterate_until([&] { return !wizard->preview_page->get_loading(); }));
  press(wizard->button_next, index_of(wizard->columns_page));
  auto& page = *wizard->columns_page;
  ASSERT_TRUE(tests::iterate_until([&] { return !page.get_loading() && page.targets->get_n_items() == 5; }));
  ASSERT_EQ(page.mappings->get_n_items(), 4u);
  const char* paired[] = {"id", "na,me", "amount", "note"};
  for (guint i = 0; i < 4; ++i) EXPECT_EQ(page.mappings->get_item(i)->get_target(), paired[i]) << i;

  // The drop-down's list as the popup shows it.
  auto shown = [&]() -> guint {
    std::function<GtkWidget*(GtkWidget*)> list_of = [&](GtkWidget* widget) -> GtkWidget* {
      if (GTK_IS_LIST_VIEW(widget)) return widget;
      for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        if (auto* found = list_of(child)) return found;
      return nullptr;
    };
    auto* list = list_of(GTK_WIDGET(page.combo_table.gobj()));
    auto* model = list ? G_LIST_MODEL(gtk_list_view_get_model(GTK_LIST_VIEW(list))) : nullptr;
    return list && gtk_widget_get_mapped(list) && model ? g_list_model_get_n_items(model) : 0u;
  };
  ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(page.combo_table.gobj())));
  ASSERT_TRUE(tests::iterate_until([&] { return shown() == 3u; })) << shown();
  ASSERT_TRUE(tests::type_text("targ"));
  EXPECT_TRUE(tests::iterate_until([&] { return shown() == 1u; })) << shown();
  ASSERT_TRUE(tests::press_keys("Escape"));

  // A mapping row's target list opens at the first press.
  std::function<GtkWidget*(GtkWidget*, GType)> first = [&](GtkWidget* root, GType type) -> GtkWidget* {
    if (G_TYPE_CHECK_INSTANCE_TYPE(root, type) && gtk_widget_get_mapped(root)) return root;
    for (auto* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
      if (auto* found = first(child, type)) return found;
    return nullptr;
  };
  GtkWidget* target = nullptr;
  ASSERT_TRUE(tests::iterate_until(
      [&] { return (target = first(GTK_WIDGET(page.mapping.gobj()), GTK_TYPE_DROP_DOWN)) != nullptr; }));
  ASSERT_TRUE(tests::pointer_click(target)) << tests::last_press_trace();
  EXPECT_TRUE(tests::iterate_until([&] {
    auto* popover = first(target, GTK_TYPE_POPOVER);
    return popover != nullptr;
  })) << tests::last_press_trace();
  ASSERT_TRUE(tests::press_keys("Escape"));
}

TEST_F(ImportAssistantTest, FormatChangesSwapTheOptionsPageAndFailuresReachTheSummary) {
  open_wizard();
  EXPECT_EQ(wizard->get_options()["ACTION"], "append");
  EXPECT_EQ(wizard->get_options()["CONTINUE"], "true");
  EXPECT_EQ(wizard->get_options()["INCONVERTIBLE"], "null");
  wizard->options_page->switch_has_header.set_active(true);
  adw_combo_row_set_selected(wizard->format_page->combo_file_format, 2);
  EXPECT_EQ(wizard->get_n_pages(), 5u);
  EXPECT_EQ(wizard->options_page, nullptr);
  // A page made again starts with its defaults.
  adw_combo_row_set_selected(wizard->format_page->combo_file_format, 1);
  ASSERT_TRUE(wizard->options_page);
  EXPECT_FALSE(wizard->options_page->switch_has_header.get_active());
  EXPECT_EQ(wizard->get_page(1), wizard->options_page);

  // A typed path of a file previews it and counts as chosen; a missing one changes nothing.
  const std::string path = Glib::build_filename(m_folder, "bad.csv");
  Glib::file_set_contents(path, "id,`na,me`\n<b>1</b>,x\n");
  wizard->format_page->set_filepath(path + ".missing");
  EXPECT_FALSE(wizard->format_page->get_is_completed());
  press(wizard->button_next, 0);
  wizard->format_page->set_filepath(path);
  EXPECT_EQ(wizard->format_page->editor_preview.get_text(), "id,`na,me`\n<b>1</b>,x");
  EXPECT_TRUE(wizard->format_page->get_is_completed());
  wizard->format_page->set_filepath(path + ".missing");
  EXPECT_EQ(wizard->format_page->editor_preview.get_text(), "id,`na,me`\n<b>1</b>,x");
  wizard->format_page->set_filepath(path);

  // A value that does not fit its column fails the import; the summary says so, escaped.
  press(wizard->button_next, 1);
  wizard->options_page->switch_has_header.set_active(true);
  press(wizard->button_next, 2);
  ASSERT_TRUE(tests::iterate_until([&] { return !wizard->preview_page->get_loading(); }));
  press(wizard->button_next, 3);
  ASSERT_TRUE(tests::iterate_until([&] { return wizard->columns_page->targets->get_n_items() == 5; }));
  wizard->columns_page->mappings->get_item(0)->set_target("id");
  press(wizard->button_next, 4);
  ASSERT_TRUE(tests::iterate_until([&] { return wizard->process_page->get_is_completed(); }, std::chrono::seconds(60)));
  press(wizard->button_next, 5);
  const std::string summary = wizard->get_options()["SUMMARY"];
  EXPECT_EQ(summary.rfind("Import data failed: ", 0), 0u) << summary;
  EXPECT_EQ(std::string(wizard->summary_page->label.get_text()), summary);
  EXPECT_EQ(client("SELECT COUNT(*) FROM target"), "0\n");
}

// "All data rows" reads the file off the main loop: rows show while the rest is read, and Cancel
// keeps those read by then. The file is a pipe, so the test decides when the rest comes.
TEST_F(ImportAssistantTest, AllRowsAreReadOffTheMainLoopAndCanBeStopped) {
  const std::string path = Glib::build_filename(m_folder, "rows.csv");
  // Each reader is served once the test knows the one before has closed the pipe; the second
  // waits for `more` before its last rows.
  std::atomic<int> served{0};
  std::atomic<bool> more{false};
  PipeWriter writer(path, [&](const PipeWriter& pipe) {
    // The previews of a few rows leave the pipe before its end; the reads of all rows get 2,000 rows,
    // then, when the test says so, 2,000 more.
    for (int reader = 0; reader < 4; ++reader) {
      while (served < reader && !pipe.quitting()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const int fd = pipe.open();
      if (fd < 0) return;
      if (reader % 2 == 0) {
        write_rows(fd, 1, 100000);
      } else {
        write_rows(fd, 1, 2000);
        while (reader == 1 && !more && !pipe.quitting()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        write_rows(fd, 2001, 4000);
      }
      ::close(fd);
    }
  });

  ASSERT_NO_FATAL_FAILURE(preview_with_header(path));
  auto& page = *wizard->preview_page;

  served = 1;
  adw_combo_row_set_selected(page.combo_record_limit, 4);
  EXPECT_TRUE(page.get_loading());
  // The window turns while the reader waits for the rest, and shows the rows read so far.
  ASSERT_TRUE(tests::iterate_until([&] { return page.selection->get_n_items() >= 1000; }));
  EXPECT_TRUE(page.get_loading());
  press(wizard->button_next, 2);
  EXPECT_EQ(wizard->get_last_refusal(), "Complete “Data preview” first.");
  save_png(*wizard, "storages_import_reading");
  tests::click(tests::find_button(GTK_WIDGET(page.gobj()), "Cancel"));
  more = true;
  ASSERT_TRUE(tests::iterate_until([&] { return !page.get_loading(); }));
  // The next row read after Cancel ends the read.
  const guint kept = wizard->get_model()->get_n_rows();
  EXPECT_GE(kept, 2000u);
  EXPECT_LE(kept, 2001u);
  EXPECT_EQ(page.selection->get_n_items(), kept);
  EXPECT_TRUE(wizard->button_back.get_sensitive());

  // Read again, to the end.
  served = 2;
  adw_combo_row_set_selected(page.combo_record_limit, 0);
  ASSERT_TRUE(tests::iterate_until([&] { return !page.get_loading(); }));
  EXPECT_EQ(wizard->get_model()->get_n_rows(), 200u);
  served = 3;
  adw_combo_row_set_selected(page.combo_record_limit, 4);
  ASSERT_TRUE(tests::iterate_until([&] { return !page.get_loading(); }));
  ASSERT_EQ(wizard->get_model()->get_n_rows(), 4000u);
  EXPECT_EQ(wizard->get_model()->get_text_at(1, 3999).value_or(""), "row 4000");
  press(wizard->button_next, 3);
}

// A file that stops giving rows (a writer that stalls, a network file that hangs) is let go of by
// Cancel within a second, with the rows read by then.
TEST_F(ImportAssistantTest, CancelEndsAReadWhileTheFileGivesNothing) {
  const std::string path = Glib::build_filename(m_folder, "stalled.csv");
  std::atomic<bool> all_rows{false};
  PipeWriter writer(path, [&](const PipeWriter& pipe) {
    // The previews of a few rows get more than they read, so that the writer knows by the broken
    // pipe when each has gone; the read of all rows gets the header and 600 rows, then nothing more
    // until the test ends.
    for (bool last = false; !last;) {
      const int fd = pipe.open();
      if (fd < 0) return;
      last = all_rows;
      write_rows(fd, 1, last ? 600 : 100000);
      while (last && !pipe.quitting()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ::close(fd);
    }
  });

  ASSERT_NO_FATAL_FAILURE(preview_with_header(path));
  auto& page = *wizard->preview_page;

  all_rows = true;
  adw_combo_row_set_selected(page.combo_record_limit, 4);
  ASSERT_TRUE(page.get_loading());
  // The rows shown come from this read once the label counts them.
  ASSERT_TRUE(
      tests::iterate_until([&] { return tests::find_label(GTK_WIDGET(page.gobj()), "500 rows read...") != nullptr; }));
  tests::click(tests::find_button(GTK_WIDGET(page.gobj()), "Cancel"));
  EXPECT_TRUE(tests::iterate_until([&] { return !page.get_loading(); }, std::chrono::seconds(1)))
      << "the read still waits on the file";
  if (page.get_loading()) return;
  EXPECT_EQ(wizard->get_model()->get_n_rows(), 600u);
  EXPECT_TRUE(wizard->button_back.get_sensitive());
}

// The first preview reads off the main loop too, from files that never give a row: a pipe no
// writer opens, one whose writer stalls, and a device that never ends. The window answers while it
// reads, Cancel and Back end the read within a second, and an endless line is an error naming it,
// not memory run out.
TEST_F(ImportAssistantTest, TheFirstPreviewReadsOffTheMainLoopAndEndsOnCancelOrBack) {
  enum class Stop { CANCEL, BACK, ITSELF };
  struct Case {
    const char* what;
    std::string path;
    Stop stop;
  };
  const std::string silent = Glib::build_filename(m_folder, "silent.csv");
  ASSERT_EQ(mkfifo(silent.c_str(), 0600), 0);
  const std::string stalled = Glib::build_filename(m_folder, "stalled.csv");
  std::atomic<int> served{0};
  PipeWriter writer(stalled, [&served](const PipeWriter& pipe) {
    // Three rows, then nothing until the test ends, for each reader.
    while (!pipe.quitting()) {
      const int fd = pipe.open();
      if (fd < 0) return;
      write_rows(fd, 1, 3);
      ++served;
      while (!pipe.quitting()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ::close(fd);
    }
  });
  const Case cases[] = {
      {"a pipe no writer opens, Cancel", silent, Stop::CANCEL},
      {"a pipe no writer opens, Back", silent, Stop::BACK},
      {"a pipe whose writer stalls, Cancel", stalled, Stop::CANCEL},
      {"an endless device", "/dev/zero", Stop::ITSELF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (wizard) wizard->destroy();
    open_wizard();
    choose(0, c.path);
    press(wizard->button_next, 1);
    wizard->options_page->switch_has_header.set_active(true);
    // The press returns: the window turns while the file is read.
    press(wizard->button_next, 2);
    auto& page = *wizard->preview_page;
    if (c.stop == Stop::ITSELF) {
      Gtk::Window* error = nullptr;
      ASSERT_TRUE(tests::iterate_until([&] { return !page.get_loading() && (error = box_over(*wizard)) != nullptr; },
                                       std::chrono::seconds(60)));
      const std::string text = std::string(adw_message_dialog_get_heading(ADW_MESSAGE_DIALOG(error->gobj()))) + " " +
                               adw_message_dialog_get_body(ADW_MESSAGE_DIALOG(error->gobj()));
      EXPECT_NE(text.find("line 1: the row is longer than"), std::string::npos) << text;
      error->close();
      continue;
    }
    EXPECT_TRUE(page.get_loading());
    if (c.path == stalled) {
      ASSERT_TRUE(tests::iterate_until([&] { return served > 0; }));
    }
    ASSERT_TRUE(tests::frame_painted(GTK_WIDGET(wizard->gobj())));
    // Time for a read that took the stall for the end to stop, which it must not.
    tests::iterate_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(page.get_loading()) << "a file that gave no row ended the read";
    if (c.stop == Stop::CANCEL && c.path == silent) save_png(*wizard, "storages_import_waiting_pipe");
    if (c.stop == Stop::CANCEL) tests::click(tests::find_button(GTK_WIDGET(page.gobj()), "Cancel"));
    else press(wizard->button_back, 1);
    EXPECT_TRUE(tests::iterate_until([&] { return !page.get_loading(); }, std::chrono::seconds(1)))
        << "the read still waits on the file";
  }
}

}  // namespace
}  // namespace orvandel::interface::storages::import::import_assistant_gui_test
