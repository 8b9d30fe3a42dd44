/*
 * Runs the cell viewer panel in a real window and checks its image, map, text and transpose pages
 * against one table model with an integer, a text, a binary and a geometry column. A test adds a
 * row, binds one of its cells to the panel and then acts on a viewer or on the panel's own
 * buttons. An edit goes into the row at once or when an import finishes, and comes back as
 * signal_changed, which the fixture counts. Decoding, import and export finish later on the main
 * loop, so their results are waited for.
 */
#include "interface/datagrid/cell_viewer.hpp"

#include <gdkmm/pixbuf.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/button.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/picture.h>
#include <gtkmm/window.h>
#include <gtksourceview/gtksource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "interface/datagrid/viewers/image_viewer.hpp"
#include "interface/datagrid/viewers/map_viewer.hpp"
#include "interface/datagrid/viewers/text_viewer.hpp"
#include "interface/datagrid/viewers/transpose_viewer.hpp"
#include "interface/helpers/file_picker.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/widgets/toolbar.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/data/value_binary.hpp"
#include "marnel/data/value_int32.hpp"
#include "marnel/data/value_null.hpp"
#include "marnel/data/value_string.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/picker_answers.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/pictures.hpp"
#include "vossa/foundation/services.hpp"

namespace orvandel::interface::datagrid::cell_viewer_gui_test {
namespace {

using orvandel::model::data::ColumnModel;
using orvandel::model::data::DataType;
using orvandel::model::data::RowModel;
using orvandel::model::data::TableModel;
using orvandel::model::data::ValuePtr;

std::string data_file(const char* name) {
  return Glib::build_filename(ORVANDEL_SOURCE_DIR, "tests", "interface", "widgets", "data", name);
}

class CellViewers : public tests::GuiTest {
protected:
  void SetUp() override {
    tests::GuiTest::SetUp();
    // The service registry and the user settings are set up before the panel is made, so that they
    // are there for anything in it that asks for them.
    vossa::foundation::Services::initialize();
    vossa::foundation::Services::register_type<setting::UserSetting, setting::UserSetting>();
    // No tiles, so nothing is ever fetched from the network.
    MapViewer::set_tile_source_id("");
    // The application's icons, as the application adds them at start-up.
    Gtk::IconTheme::get_for_display(Gdk::Display::get_default())->add_resource_path("/app/icons");
    // The tests bind cells by position in this list: 1 is the text, 2 the binary and 3 the
    // geometry.
    m_model = TableModel::create_with_columns({ColumnModel::create_full("id", DataType::INT),
                                               ColumnModel::create_full("name", DataType::STRING),
                                               ColumnModel::create_full("photo", DataType::LARGE_BINARY),
                                               ColumnModel::create_full("place", DataType::GEOMETRY)});
    // A managed widget is destroyed with its parent, so the window owns the panel and TearDown
    // only has to reset the window.
    m_panel = Gtk::make_managed<CellViewer>();
    m_window = std::make_unique<Gtk::Window>();
    m_window->set_default_size(700, 500);
    m_window->set_child(*m_panel);
    m_window->present();
    // Every change that reaches the panel's host is counted, whichever viewer made it. The column
    // is kept so that a test can see that the right cell was reported.
    m_panel->signal_changed().connect([this](const auto&, const auto&, int column) {
      ++m_panel_changes;
      m_last_column = column;
    });
  }
  void TearDown() override {
    m_window.reset();
    tests::GuiTest::TearDown();
  }

  // The values must come in the order of the model's columns. The row is returned so that a test
  // can change a cell in place or read back what a viewer wrote.
  Glib::RefPtr<RowModel> add_row(std::vector<ValuePtr> values) {
    auto row = RowModel::create_with_values(std::move(values));
    m_model->append(row);
    return row;
  }

  // Whether the panel's toolbar holds `widget` now.
  bool in_toolbar(Gtk::Widget& widget) { return widget.get_parent() == &m_panel->get_toolbar(); }

  std::unique_ptr<Gtk::Window> m_window;
  // Owned by the window and not to be used after m_window is reset.
  CellViewer* m_panel = nullptr;
  Glib::RefPtr<TableModel> m_model;
  int m_panel_changes = 0;
  int m_last_column = -1;
};

TEST_F(CellViewers, PagesSwitchTheirToolItems) {
  EXPECT_EQ(m_panel->get_active(), "image");
  auto& map = *dynamic_cast<MapViewer*>(m_panel->get_viewer("map"));
  auto& transpose = *dynamic_cast<TransposeViewer*>(m_panel->get_viewer("transpose"));

  m_panel->set_active("map");
  // "hide" is no page of its own: the map stays active and its tool items stay in the toolbar.
  m_panel->set_active("hide");
  EXPECT_EQ(m_panel->get_active(), "map");
  EXPECT_TRUE(in_toolbar(map.get_append_button()));

  m_panel->set_active("text");
  EXPECT_FALSE(in_toolbar(map.get_append_button()));
  // The second round shows that the dropdown can go back into the toolbar after it has been taken
  // out once.
  for (int i = 0; i < 2; ++i) {
    m_panel->set_active("transpose");
    EXPECT_TRUE(in_toolbar(transpose.get_dropdown()));
    m_panel->set_active("text");
  }
  EXPECT_FALSE(in_toolbar(transpose.get_dropdown()));
}

TEST_F(CellViewers, ImageViewerShowsAPngBlobAndImportsIntoANullCell) {
  // Kept for the whole test, because the import further down must put exactly these bytes into the
  // cell.
  std::string png = Glib::file_get_contents(data_file("static.png"));
  auto row = add_row({orvandel::model::data::ValueInt32::create(1), orvandel::model::data::ValueString::create("x"),
                      orvandel::model::data::ValueBinary::create(png, DataType::LARGE_BINARY),
                      orvandel::model::data::ValueNull::create(DataType::GEOMETRY)});
  auto& image = *dynamic_cast<ImageViewer*>(m_panel->get_viewer("image"));
  // Bound before its first initialize: it draws once it has its widgets.
  m_panel->bind(m_model, row, 2);
  m_panel->set_active("image");
  ASSERT_NE(image.get_picture(), nullptr);
  // Decoded on a worker, shown once it is in.
  ASSERT_TRUE(tests::iterate_until([&] { return image.get_showing_image(); }));
  EXPECT_EQ(gtk_picture_get_content_fit(image.get_picture()->gobj()), GTK_CONTENT_FIT_CONTAIN);
  // 2 is the numeric value of GTK_CONTENT_FIT_COVER; the picture starts with CONTAIN.
  EXPECT_TRUE(image.activate_action("ImageViewer.resize", Glib::Variant<int>::create(2)));
  EXPECT_EQ(gtk_picture_get_content_fit(image.get_picture()->gobj()), GTK_CONTENT_FIT_COVER);
  save_png(*m_window, "cell-viewer-image");

  // Bytes that are no picture show the placeholder, without a message.
  auto pdf = add_row({orvandel::model::data::ValueInt32::create(2), orvandel::model::data::ValueString::create("y"),
                      orvandel::model::data::ValueBinary::create("%PDF-1.4 not a picture", DataType::LARGE_BINARY),
                      orvandel::model::data::ValueNull::create(DataType::GEOMETRY)});
  m_panel->bind(m_model, pdf, 2);
  // Waits for decoding to end and not for an image, because none will show. The picture bound
  // before must be gone too.
  ASSERT_TRUE(tests::iterate_until([&] { return !image.get_decoding(); }));
  EXPECT_FALSE(image.get_showing_image());
  EXPECT_EQ(image.get_notice(), "");

  // A picture of 900 million pixels is refused once its size is read, and the viewer says why.
  auto huge = add_row({orvandel::model::data::ValueInt32::create(3), orvandel::model::data::ValueString::create("z"),
                       orvandel::model::data::ValueBinary::create(tests::black_png(30000), DataType::LARGE_BINARY),
                       orvandel::model::data::ValueNull::create(DataType::GEOMETRY)});
  m_panel->bind(m_model, huge, 2);
  ASSERT_TRUE(tests::iterate_until([&] { return !image.get_decoding(); }));
  EXPECT_FALSE(image.get_showing_image());
  EXPECT_EQ(image.get_notice(), "The value is a picture of 30000 x 30000 pixels, more than the 64 million shown");
  save_png(*m_window, "cell-viewer-image-too-large");

  // A NULL cell of a binary column takes the file's bytes and reports the change.
  pdf->set_value_at(2, orvandel::model::data::ValueNull::create(DataType::LARGE_BINARY));
  m_panel->bind(m_model, pdf, 2);
  bool done = false;
  // The outcome is collected by import_finish inside the callback. It throws on failure, so done
  // becomes true only after a successful import.
  image.import_async(data_file("static.png"), [&](const auto& result) {
    image.import_finish(result);
    done = true;
  });
  ASSERT_TRUE(tests::iterate_until([&] { return done; }));
  auto* binary = dynamic_cast<orvandel::model::data::ValueBinary*>(pdf->get_value_at(2).get());
  ASSERT_NE(binary, nullptr);
  // The cell holds the file's own bytes, not a picture encoded again.
  EXPECT_EQ(binary->get_bytes(), png);
  EXPECT_EQ(m_panel_changes, 1);
  EXPECT_TRUE(tests::iterate_until([&] { return image.get_showing_image(); }));
  EXPECT_EQ(image.get_notice(), "");

  // The import's failure message, empty when none ("(no answer)" when none came).
  auto import_failure = [&](const std::string& path) {
    // The starting text tells a missing answer from a success. The callback clears it first and
    // fills it again only if import_finish throws, so an empty result means that the import went
    // through.
    std::string message = "(no answer)";
    image.import_async(path, [&](const auto& result) {
      message.clear();
      try {
        image.import_finish(result);
      } catch (const Glib::Error& error) {
        message = error.what();
      }
    });
    tests::iterate_until([&] { return message != "(no answer)"; });
    return message;
  };

  // A text cell is not an image.
  m_panel->bind(m_model, pdf, 1);
  // The file is the same valid picture as before, so the refusal comes from the type of the cell's
  // value alone.
  EXPECT_EQ(import_failure(data_file("static.png")), "Value object (ValueString) is not supported");

  // A pipe no writer opens would hold the reader for ever: it is refused by name, the value kept.
  m_panel->bind(m_model, pdf, 2);
  // The process id in the name keeps test runs at the same time from using the same pipe.
  const std::string pipe = Glib::build_filename(g_get_tmp_dir(), "orvandel-cell-pipe-" + std::to_string(getpid()));
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string message = import_failure(pipe);
  // Removed before the checks, so a failed expectation leaves no pipe behind.
  g_remove(pipe.c_str());
  EXPECT_NE(message.find(pipe + " is not a regular file"), std::string::npos) << message;
  EXPECT_EQ(dynamic_cast<orvandel::model::data::ValueBinary*>(pdf->get_value_at(2).get())->get_bytes(), png);
  // Still the one change from the successful import: neither refused import reported anything.
  EXPECT_EQ(m_panel_changes, 1);
}

TEST_F(CellViewers, MapViewerDrawsPointsAndPathsWithoutTiles) {
  auto row = add_row({orvandel::model::data::ValueInt32::create(1), orvandel::model::data::ValueString::create("x"),
                      orvandel::model::data::ValueNull::create(DataType::LARGE_BINARY),
                      orvandel::model::data::ValueString::create("POINT(30.5 120.25)", DataType::GEOMETRY)});
  m_panel->set_active("map");
  auto& map = *dynamic_cast<MapViewer*>(m_panel->get_viewer("map"));
  EXPECT_FALSE(map.has_tiles());
  m_panel->bind(m_model, row, 3);
  // A geometry may also be given as text with the geometry type. The pair keeps the order of the
  // text, 30.5 first and 120.25 second.
  ASSERT_EQ(map.get_points().size(), 1u);
  EXPECT_DOUBLE_EQ(map.get_points()[0].first, 30.5);
  EXPECT_DOUBLE_EQ(map.get_points()[0].second, 120.25);

  row->set_value_at(
      3, orvandel::model::data::ValueString::create("LINESTRING(30 120, 31 121, 32 119.5)", DataType::GEOMETRY));
  // Setting the value on the row does not go through the viewer, so the cell is bound again to
  // have the new text drawn.
  m_panel->bind(m_model, row, 3);
  EXPECT_EQ(map.get_points().size(), 3u);
  map.set_zoom_level(7);
  save_png(*m_window, "cell-viewer-map");

  // Moving a marker rewrites the cell and tells the host; the re-bind draws the new text.
  map.move_point(1, 40, 100);
  // Points are counted from 0, so index 1 is the middle one: "31 121" becomes "40 100" and its
  // neighbours keep their text.
  EXPECT_EQ(row->get_value_at(3)->to_string(), "LINESTRING(30 120, 40 100, 32 119.5)");
  EXPECT_EQ(m_panel_changes, 1);
  EXPECT_EQ(m_last_column, 3);
  // The move has already been written to the cell, so nothing is left pending.
  EXPECT_FALSE(map.get_dirty());
  EXPECT_EQ(map.get_points().size(), 3u);

  // A NULL value shows no points; "clear" leaves the value alone.
  EXPECT_TRUE(map.activate_action("SimpleMap.clear"));
  EXPECT_TRUE(map.get_points().empty());
  EXPECT_EQ(m_panel_changes, 1);
}

TEST_F(CellViewers, ExportAndImportAskThroughTheFilePicker) {
  auto row = add_row({orvandel::model::data::ValueInt32::create(1), orvandel::model::data::ValueString::create("hello"),
                      orvandel::model::data::ValueNull::create(DataType::LARGE_BINARY),
                      orvandel::model::data::ValueNull::create(DataType::GEOMETRY)});
  m_panel->set_active("text");
  m_panel->bind(m_model, row, 1);
  const std::string path =
      Glib::build_filename(Glib::get_tmp_dir(), "orvandel-viewer-export-" + std::to_string(getpid()) + ".txt");
  std::vector<helpers::FilePicker::Request> asked;
  // Each file picker opened from here on is answered with this path, and its request is recorded
  // in asked.
  tests::choose_in_pickers(path, asked);
  m_panel->export_clicked_handler();
  // The file may exist before its contents are complete, so its existence and its text are waited
  // for separately.
  ASSERT_TRUE(tests::iterate_until([&] { return Glib::file_test(path, Glib::FileTest::EXISTS); }));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked.back().mode, helpers::FilePicker::Mode::SAVE);
  EXPECT_TRUE(tests::iterate_until([&] { return Glib::file_get_contents(path) == "hello"; }));

  // The file gets a text other than the cell's, so that the import has a visible effect.
  Glib::file_set_contents(path, "from a file");
  m_panel->import_clicked_handler();
  // The request is recorded during the click itself; only the reading of the file has to be waited
  // for.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked.back().mode, helpers::FilePicker::Mode::OPEN);
  EXPECT_FALSE(asked.back().filters.empty());
  EXPECT_TRUE(tests::iterate_until([&] { return row->get_value_at(1)->to_string() == "from a file"; }));
  // The opener is set on the class and would go on into later tests, so it is emptied here.
  helpers::FilePicker::set_opener({});
  g_remove(path.c_str());
}

TEST_F(CellViewers, TextViewerWritesWhatIsTypedIntoTheCell) {
  auto row = add_row({orvandel::model::data::ValueInt32::create(1), orvandel::model::data::ValueString::create("hello"),
                      orvandel::model::data::ValueNull::create(DataType::LARGE_BINARY),
                      orvandel::model::data::ValueNull::create(DataType::GEOMETRY)});
  m_panel->set_active("text");
  auto& text = *dynamic_cast<TextViewer*>(m_panel->get_viewer("text"));
  m_panel->bind(m_model, row, 1);
  // Binding fills the text buffer, but that must not count as an edit.
  EXPECT_EQ(m_panel_changes, 0);
  EXPECT_EQ(text.get_text(), "hello");
  EXPECT_EQ(text.get_language(), "text");

  // Typing at the end: the value follows, the host hears once per change, the cursor stays put.
  auto* buffer = GTK_TEXT_BUFFER(text.get_source_buffer());
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(buffer, &end);
  gtk_text_buffer_place_cursor(buffer, &end);
  // The length of -1 makes GTK read up to the terminating zero. The whole string goes in as one
  // insertion, hence one change and not six.
  gtk_text_buffer_insert_at_cursor(buffer, " world", -1);
  EXPECT_EQ(row->get_value_at(1)->to_string(), "hello world");
  EXPECT_EQ(m_panel_changes, 1);
  GtkTextIter cursor;
  gtk_text_buffer_get_iter_at_mark(buffer, &cursor, gtk_text_buffer_get_insert(buffer));
  // Five characters of "hello" and six of " world" put the cursor at 11.
  EXPECT_EQ(gtk_text_iter_get_offset(&cursor), 11);
  save_png(*m_window, "cell-viewer-text");

  // DBNull: the value becomes NULL, the viewer and the panel each report it, "(Null)" shows.
  int viewer_changes = 0;
  // Connected only now, so this counter starts after the typing and reaches 1, while the panel's
  // count also holds the typing and reaches 2.
  text.signal_changed().connect([&](const auto&, const auto&, int) { ++viewer_changes; });
  m_panel->null_clicked_handler();
  EXPECT_TRUE(row->get_value_at(1)->get_is_null());
  EXPECT_EQ(viewer_changes, 1);
  EXPECT_EQ(m_panel_changes, 2);
  EXPECT_EQ(text.get_text(), "(Null)");

  // Typing into a NULL cell changes nothing, and "(Null)" comes back.
  gtk_text_buffer_insert_at_cursor(buffer, "x", -1);
  // The inserted letter may stay visible until a later turn of the main loop puts the text back,
  // so this is waited for rather than checked at once.
  ASSERT_TRUE(tests::iterate_until([&] { return text.get_text() == "(Null)"; }));
  EXPECT_TRUE(row->get_value_at(1)->get_is_null());
}

TEST_F(CellViewers, TransposeViewerIsReadOnlyText) {
  auto first = add_row({orvandel::model::data::ValueInt32::create(1), orvandel::model::data::ValueString::create("a"),
                        orvandel::model::data::ValueNull::create(DataType::LARGE_BINARY),
                        orvandel::model::data::ValueNull::create(DataType::GEOMETRY)});
  add_row({orvandel::model::data::ValueInt32::create(2), orvandel::model::data::ValueNull::create(DataType::STRING),
           orvandel::model::data::ValueNull::create(DataType::LARGE_BINARY),
           orvandel::model::data::ValueNull::create(DataType::GEOMETRY)});
  m_panel->set_active("transpose");
  auto& transpose = *dynamic_cast<TransposeViewer*>(m_panel->get_viewer("transpose"));
  m_panel->bind(m_model, first, 1);
  // By default only the bound column is shown, with the value of each row on a line of its own.
  EXPECT_EQ(transpose.get_text(), "a\n(Null)\n");
  EXPECT_TRUE(transpose.activate_action("TransposeViewer.filter", Glib::Variant<Glib::ustring>::create("all")));
  // With "all" every column becomes a line and every row a place in it: the ids 1 and 2 give
  // "1,2", and the two names give "a,(Null)".
  EXPECT_EQ(transpose.get_text(), "1,2\na,(Null)\n(Null),(Null)\n(Null),(Null)\n");

  // Nothing here changes a value or writes a file.
  m_panel->null_clicked_handler();
  EXPECT_EQ(first->get_value_at(1)->to_string(), "a");
  const std::string target = Glib::build_filename(Glib::get_tmp_dir(), "orvandel-transpose-export.txt");
  bool done = false;
  // The callback comes even though no file is written. Waiting for it matters, because a file
  // missing before the export has ended would prove nothing.
  transpose.export_async(target, [&](const auto& result) {
    transpose.export_finish(result);
    done = true;
  });
  ASSERT_TRUE(tests::iterate_until([&] { return done; }));
  EXPECT_FALSE(Glib::file_test(target, Glib::FileTest::EXISTS));
  // Neither the NULL button nor the export reported a change to the host.
  EXPECT_EQ(m_panel_changes, 0);
}

}  // namespace
}  // namespace orvandel::interface::datagrid::cell_viewer_gui_test
