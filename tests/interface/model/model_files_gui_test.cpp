// Model files from the model page: Ctrl+S, reopening, backups of unsaved models, exports, and
// files that cannot be read.
#include <cairo.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>

#include <adwaita.h>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <glibmm/regex.h>

#include "interface/archives/model_archive.hpp"
#include "interface/model/image.hpp"
#include "interface/model/model_helper.hpp"
#include "interface/model/note.hpp"
#include "interface/model/relation.hpp"
#include "interface/model/serialization.hpp"
#include "interface/model/table.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "tests/interface/model/model_support.hpp"
#include "tests/support/gui/file_picker_stub.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/pictures.hpp"

namespace orvandel::interface::model::model_files_gui_test {
namespace {

using helpers::FilePicker;

// Drives model pages through their shortcuts, actions and methods, then judges the result by what
// lies on disk. Many of the tests start from the four nodes of fill(): content() turns a page into
// text to compare, and a fresh ModelArchive rereads written files without going through a page.
// Checks rely on the order fill() creates, with the note at index 1 and the picture last.
// Pictures, backups and restores finish in the main loop, so their results are read after
// iterate_until. Message boxes pile up until take_message_boxes() collects them, so a test that
// counts boxes has to collect earlier ones first.
class ModelFilesGui : public tests::ModelPagesTest {
protected:
  // A model of a table with a column, a note, a line and a picture without a file.
  static void fill(ModelView& page) {
    Diagram& diagram = page.get_diagram();
    auto& canvas = diagram.get_canvas();
    diagram.create_node(NodeKind::TABLE, 40, 40);
    // The table is fetched before the next node is created, while it is still the last in the
    // list.
    auto table = std::dynamic_pointer_cast<Table>(diagram.get_nodes()->back());
    table->get_meta()->get_columns().push_back(::orvandel::model::meta::MetaColumn::create_with_type("id", 7, "int"));
    diagram.create_node(NodeKind::NOTE, 300, 40);
    diagram.create_node(NodeKind::CURVE, 40, 320);
    // This picture exists in memory only, so a save has to create a file for it. Its width of 30
    // is what the reopening test checks. It has no alpha channel, so the last byte of the fill
    // colour has no effect.
    auto picture = Gdk::Pixbuf::create(Gdk::Colorspace::RGB, false, 8, 30, 20);
    picture->fill(0x20a040ff);
    canvas.set_pointer(400, 400);
    canvas.paste_image(picture, 0);
  }
  static std::string content(ModelView& page) { return Serialization::save_as_text(*page.get_diagram().get_nodes()); }
  // Blanks the picture names so that two models can be compared when their pictures are stored
  // under different names: "filename" : "Images/a.png" becomes "filename" : "". The pattern
  // expects a space on both sides of the colon, as the serialized text has it. With other spacing
  // nothing would match, and the names would stay in the comparison.
  static std::string without_file_names(const std::string& text) {
    return Glib::Regex::create("\"filename\" : \"[^\"]*\"")
        ->replace(text.c_str(), static_cast<gssize>(text.size()), 0, "\"filename\" : \"\"");
  }
};

TEST_F(ModelFilesGui, ControlSWritesAModelThatReopensIdentically) {
  tests::FilePickerStub picker;
  auto& page = pages->open("Model");
  fill(page);
  ASSERT_TRUE(page.get_dirty());

  // A model never saved asks where to, and gets the suffix it lacks.
  ASSERT_TRUE(tests::press_shortcut(GTK_WIDGET(page.gobj()), "<Control>s"));
  // This has to stop the test on failure, because picker.last() below needs a request to look at.
  ASSERT_EQ(picker.requests().size(), 1u);
  EXPECT_EQ(picker.last().mode, FilePicker::Mode::SAVE);
  EXPECT_EQ(tests::FilePickerStub::filter_names(picker.last()),
            (std::vector<std::string>{"Orvandel model files", "All files"}));
  // The answer has no suffix, and the file is then looked for as shop.ydm, which is also the title
  // the page must take.
  picker.answer(FilePicker::Outcome::CHOSEN, pages->path("shop"));
  const std::string file = pages->path("shop.ydm");
  ASSERT_TRUE(Glib::file_test(file, Glib::FileTest::IS_REGULAR));
  EXPECT_FALSE(page.get_dirty());
  EXPECT_EQ(std::string(panel_widget_get_title(page.panel_gobj())), "shop.ydm");

  // Once it has a file, Ctrl+S writes it again without asking.
  auto note = std::dynamic_pointer_cast<Note>((*page.get_diagram().get_nodes())[1]);
  // Setting the text on the node goes round the user interface, so the edit is announced by hand
  // on the next line. The page must be modified again before the second Ctrl+S, or that save would
  // prove nothing.
  note->set_text("changed");
  page.get_diagram().get_canvas().notify_edited();
  EXPECT_TRUE(page.get_dirty());
  ASSERT_TRUE(tests::press_shortcut(GTK_WIDGET(page.gobj()), "<Control>s"));
  // The count is still the one request from the first save, so no second dialog was opened.
  EXPECT_EQ(picker.requests().size(), 1u);
  EXPECT_FALSE(page.get_dirty());

  auto& reopened = pages->open("Again", file);
  // The text holds the picture's file name and not its pixels, so this comparison need not wait
  // for the picture to load.
  EXPECT_EQ(content(reopened), content(page));
  EXPECT_FALSE(reopened.get_dirty());
  auto image = std::dynamic_pointer_cast<Image>(reopened.get_diagram().get_nodes()->back());
  // Pictures are read on a worker, and show when they are in.
  ASSERT_TRUE(image && tests::iterate_until([&] { return !image->is_loading(); }));
  ASSERT_TRUE(image->get_pixbuf());
  EXPECT_EQ(image->get_pixbuf()->get_width(), 30);

  // Saved under another name, the model keeps its pictures there too.
  ASSERT_TRUE(reopened.get_diagram().save_to_file(pages->path("copy.ydm")));
  // The page lets go of its model first, so the copy is judged by what a new archive reads from
  // copy.ydm.
  reopened.get_diagram().close();
  // No handle to the archive is kept past this statement, yet the picture is awaited afterwards.
  // The loaded nodes alone must be enough for the picture to be read.
  auto copy = archives::ModelArchive::create(Gio::File::create_for_path(pages->path("copy.ydm")))->load(nullptr);
  ASSERT_EQ(copy.size(), 4u);
  image = std::dynamic_pointer_cast<Image>(copy.back());
  ASSERT_TRUE(tests::iterate_until([&] { return !image->is_loading(); }));
  EXPECT_TRUE(image->get_pixbuf());
}

TEST_F(ModelFilesGui, AFileThatCannotBeReadLeavesTheOpenModelAsItWas) {
  auto& page = pages->open("Model");
  fill(page);
  // The save gives the page a file of its own, so the test can also check that a failed load does
  // not bind the page to the other file.
  ASSERT_TRUE(page.get_diagram().save_to_file(pages->path("good.ydm")));
  const std::string before = content(page);
  const std::string saved = Glib::file_get_contents(pages->path("good.ydm"));
  // The text begins with the four bytes that open a zip entry, so a look at the signature alone
  // would accept it and the failure has to come from reading further. The space after \x04 also
  // ends the escape, which would otherwise take in any hex digits that follow.
  Glib::file_set_contents(pages->path("broken.ydm"), "PK\x03\x04 not a real archive");
  EXPECT_FALSE(page.get_diagram().load_from_file(pages->path("broken.ydm")));
  // Three things must survive the failed load: the nodes on the page, the file the page is bound
  // to, and the bytes of that file.
  EXPECT_EQ(content(page), before);
  EXPECT_EQ(page.get_diagram().get_archive()->get_file_path(), pages->path("good.ydm"));
  EXPECT_EQ(Glib::file_get_contents(pages->path("good.ydm")), saved);
  const auto boxes = tests::take_message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  // rfind with position 0 tests for a prefix: it can match at the very start or not at all. The
  // rest of the message is left open.
  EXPECT_EQ(boxes[0].rfind("Failed to load model: ", 0), 0u) << boxes[0];
}

TEST_F(ModelFilesGui, WhatThisProgramCannotShowStaysInTheFile) {
  // Written elsewhere: a picture in a format this program does not read, a relation without points.
  const std::string file = pages->path("foreign.ydm");
  const std::string picture = "not a picture this program reads";
  {
    // The archive is built by hand as an unpacked folder. prepare() comes before the folder is
    // asked for, and the files are in place before save_archive() packs them. The block ends the
    // writer before a page opens the file.
    archives::ArchiveBase writer(Gio::File::create_for_path(file));
    writer.prepare();
    const std::string folder = writer.get_unarchived_location()->get_path();
    // Writing a file does not create its parent folder, so Images has to exist before the picture
    // goes in.
    g_mkdir(Glib::build_filename(folder, "Images").c_str(), 0700);
    Glib::file_set_contents(Glib::build_filename(folder, "Images", "photo.heic"), picture);
    // Kind 5 is loaded as an Image and kind 3 as a Relation, as the casts further down require.
    // The empty "points" must give a relation with no points, not one that is dropped.
    Glib::file_set_contents(Glib::build_filename(folder, "content.json"), R"({"version": "6.4.1.0301", "nodes": [
        {"kind": 5, "id": 7, "name": "photo", "filename": "Images/photo.heic", "left": 10, "top": 10},
        {"kind": 3, "id": 8, "name": "pending", "entity-source": "a", "left": 80, "top": 90, "points": ""}]})");
    writer.save_archive();
    writer.clean();
  }
  auto& page = pages->open("Foreign", file);
  ASSERT_EQ(page.get_diagram().get_nodes()->size(), 2u);
  // The added note brings the count to three. Since the archive written above holds two nodes,
  // finding three in both files proves that each was written by the page.
  page.get_diagram().create_node(NodeKind::NOTE, 300, 40);
  page.save_model();
  ASSERT_FALSE(page.get_dirty());
  // Saving under a second name takes a different route from saving in place, and the unreadable
  // picture has to be carried along on both.
  ASSERT_TRUE(page.get_diagram().save_to_file(pages->path("copy.ydm")));
  page.get_diagram().close();

  for (const std::string name : {"foreign.ydm", "copy.ydm"}) {
    SCOPED_TRACE(name);
    auto archive = archives::ModelArchive::create(Gio::File::create_for_path(pages->path(name)));
    const auto nodes = archive->load(nullptr);
    ASSERT_EQ(nodes.size(), 3u);
    auto image = std::dynamic_pointer_cast<Image>(nodes[0]);
    ASSERT_NE(image, nullptr);
    // A picture still loading has no pixbuf either, so the check for none means something only
    // once loading has ended.
    ASSERT_TRUE(tests::iterate_until([&] { return !image->is_loading(); }));
    EXPECT_FALSE(image->get_pixbuf());
    // The stored name is resolved to a path on disk and the bytes are compared with what was put
    // in. This happens before the archive is closed.
    EXPECT_EQ(Glib::file_get_contents(image->resolve_filename(image->get_filename())), picture);
    auto relation = std::dynamic_pointer_cast<Relation>(nodes[1]);
    ASSERT_NE(relation, nullptr);
    EXPECT_EQ(relation->get_name(), "pending");
    EXPECT_EQ(relation->get_entity_source(), "a");
    EXPECT_TRUE(relation->get_points().empty());
    archive->close();
  }
}

// A model holding a picture of 900 million pixels opens at once, in little memory: the picture is
// refused as soon as its size is read, the user is told, and the other picture shows.
TEST_F(ModelFilesGui, AModelWithAPictureOfTooManyPixelsOpensAtOnceAndSaysSo) {
  const std::string file = pages->path("huge.ydm");
  const std::string huge = tests::black_png(30000);
  // A plain black picture packs into less than 200 KiB, so the size of the file gives no hint of
  // the 30000 x 30000 = 900 million pixels it would unpack to.
  ASSERT_LT(huge.size(), 200u * 1024);
  {
    archives::ArchiveBase writer(Gio::File::create_for_path(file));
    writer.prepare();
    const std::string folder = writer.get_unarchived_location()->get_path();
    g_mkdir(Glib::build_filename(folder, "Images").c_str(), 0700);
    Glib::file_set_contents(Glib::build_filename(folder, "Images", "huge.png"), huge);
    Glib::file_set_contents(Glib::build_filename(folder, "Images", "small.png"), tests::black_png(16));
    Glib::file_set_contents(Glib::build_filename(folder, "content.json"), R"({"version": "6.4.1.0301", "nodes": [
        {"kind": 5, "id": 7, "name": "huge", "filename": "Images/huge.png", "left": 10, "top": 10},
        {"kind": 5, "id": 8, "name": "small", "filename": "Images/small.png", "left": 200, "top": 10}]})");
    writer.save_archive();
    writer.clean();
  }
  // Peak memory of the whole process, in kilobytes on Linux. It is a high-water mark that never
  // falls, so the difference of two readings shows how far the work between them raised it.
  auto peak_kb = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
  };
  // Counts processor time of the calling thread alone. Work done on picture threads does not
  // appear in it, so the limit below says that opening the page does not decode on the main
  // thread.
  auto thread_cpu = [] {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  };
  const long peak_before = peak_kb();
  // The main thread's own time: a busy machine makes the wall clock longer, not this.
  const auto cpu_before = thread_cpu();
  auto& page = pages->open("Huge", file);
  EXPECT_LT(thread_cpu() - cpu_before, std::chrono::seconds(1));
  ASSERT_EQ(page.get_diagram().get_nodes()->size(), 2u);
  auto big = std::dynamic_pointer_cast<Image>((*page.get_diagram().get_nodes())[0]);
  auto small = std::dynamic_pointer_cast<Image>((*page.get_diagram().get_nodes())[1]);
  ASSERT_TRUE(big && small);
  // Both pictures are awaited, so the refusal of the large one is seen to leave the small one
  // unharmed.
  ASSERT_TRUE(tests::iterate_until([&] { return !big->is_loading() && !small->is_loading(); }));
  EXPECT_FALSE(big->get_pixbuf());
  ASSERT_TRUE(small->get_pixbuf());
  EXPECT_EQ(small->get_pixbuf()->get_width(), 16);
  // Decoded, its pixels alone would take 2.7 GB.
  EXPECT_LT(peak_kb() - peak_before, 256L * 1024);

  GtkWidget* told = nullptr;
  // The box is shown from the main loop at some later turn. The lambda stores the widget it finds,
  // so the heading and body can be read before the box is taken away.
  ASSERT_TRUE(tests::iterate_until([&] { return (told = tests::shown_message_box()) != nullptr; }));
  EXPECT_STREQ(adw_message_dialog_get_heading(ADW_MESSAGE_DIALOG(told)), "Some pictures are too large to show");
  const std::string body = adw_message_dialog_get_body(ADW_MESSAGE_DIALOG(told));
  // The message names the unpacked file in the working folder, so the expected path is built from
  // the open archive and not from huge.ydm.
  EXPECT_EQ(body, Glib::build_filename(page.get_diagram().get_archive()->get_working_folder(), "Images", "huge.png") +
                      " is a picture of 30000 x 30000 pixels, more than the 64 million shown");
  // One box for two pictures: the small one gives no cause for a message. Taking it also clears it
  // before the save and the second load.
  EXPECT_EQ(tests::take_message_boxes().size(), 1u);

  // The picture is still the user's: a save keeps its bytes in the model.
  page.get_diagram().create_node(NodeKind::NOTE, 300, 200);
  page.save_model();
  page.get_diagram().close();
  auto archive = archives::ModelArchive::create(Gio::File::create_for_path(file));
  const auto nodes = archive->load(nullptr);
  auto kept = std::dynamic_pointer_cast<Image>(nodes.at(0));
  ASSERT_TRUE(kept);
  // Equal bytes mean that the picture was carried over as a file. It could not have been encoded
  // again, as it was never decoded.
  EXPECT_EQ(Glib::file_get_contents(kept->resolve_filename(kept->get_filename())), huge);
  archive->close();
  // Loading the archive again may have raised the same message. It is dropped uncounted, because
  // the test does not wait for that load to finish.
  tests::take_message_boxes();
}

TEST_F(ModelFilesGui, TwoUnsavedModelsBackedUpInOneSecondBothRestore) {
  tests::FilePickerStub picker;
  auto& unsaved = pages->open("Unsaved");
  fill(unsaved);
  auto& bound = pages->open("Bound");
  fill(bound);
  ASSERT_TRUE(bound.get_diagram().save_to_file(pages->path("bound.ydm")));
  // The edit comes after the save, so the backup and bound.ydm now differ. Later checks use this
  // text to tell which of the two a restore or a save has used.
  std::dynamic_pointer_cast<Note>((*bound.get_diagram().get_nodes())[1])->set_text("after the save");
  bound.get_diagram().get_canvas().notify_edited();
  const std::string user_file = Glib::file_get_contents(pages->path("bound.ydm"));

  const std::string cache = pages->path("AutoSave");
  std::vector<std::string> backups;
  // Both backups are started before the main loop runs again, so names built from the time alone
  // could collide. The page pointer is captured by value because the loop variable is gone when
  // the callback runs. The checks below take index 0 as the unsaved page's backup and index 1 as
  // the bound one's.
  for (auto* page : {&unsaved, &bound}) {
    page->backup_async(cache, [&, page](const auto& result) { backups.push_back(page->backup_finish(result)); });
  }
  ASSERT_TRUE(tests::iterate_until([&] { return backups.size() == 2; }));
  ASSERT_NE(backups[0], backups[1]);
  for (const auto& path : backups) {
    EXPECT_EQ(Glib::path_get_dirname(path), cache);
    EXPECT_EQ(Glib::path_get_basename(path).rfind("orvandel-model-", 0), 0u) << path;
  }
  // A backup leaves the page as it was: modified, bound to its own file.
  EXPECT_TRUE(bound.get_dirty());
  EXPECT_EQ(bound.get_diagram().get_archive()->get_file_path(), pages->path("bound.ydm"));
  EXPECT_EQ(Glib::file_get_contents(pages->path("bound.ydm")), user_file);

  std::vector<ModelView*> restored;
  for (std::size_t i = 0; i < 2; ++i) {
    auto& page = pages->open("Restored");
    // The callback writes to this local variable, so each round waits for its restore before the
    // variable goes out of scope.
    bool done = false;
    page.restore_async(backups[i], true, [&](const auto& result) {
      page.restore_finish(result);
      done = true;
    });
    ASSERT_TRUE(tests::iterate_until([&] { return done; }));
    EXPECT_TRUE(page.get_dirty());
    // Both pages are opened under one name, so the second gets a number in front: "Restored", then
    // "2 - Restored".
    EXPECT_EQ(std::string(panel_widget_get_title(page.panel_gobj())), i == 0 ? "Restored" : "2 - Restored");
    restored.push_back(&page);
  }
  // The same model; its picture now has a file inside the backup.
  EXPECT_EQ(without_file_names(content(*restored[0])), without_file_names(content(unsaved)));
  EXPECT_EQ(without_file_names(content(*restored[1])), without_file_names(content(bound)));
  auto image = std::dynamic_pointer_cast<Image>(restored[0]->get_diagram().get_nodes()->back());
  ASSERT_TRUE(image && tests::iterate_until([&] { return !image->is_loading(); }));
  EXPECT_TRUE(image->get_pixbuf());

  // Save after a restore writes the model file the backup stood for, not the backup.
  ASSERT_TRUE(tests::ModelPages::activate(*restored[1], "diagram.save"));
  // An empty request list shows that the restored page remembered bound.ydm. The reread below
  // shows that the edit made after the first save has now reached that file.
  EXPECT_TRUE(picker.requests().empty());
  EXPECT_FALSE(restored[1]->get_dirty());
  auto reread = archives::ModelArchive::create(Gio::File::create_for_path(pages->path("bound.ydm")))->load(nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<Note>(reread[1])->get_text(), "after the save");
  // The unsaved model's restore still has no file: Save asks for one.
  ASSERT_TRUE(tests::ModelPages::activate(*restored[0], "diagram.save"));
  EXPECT_EQ(picker.requests().size(), 1u);
}

TEST_F(ModelFilesGui, ExportsArePicturesAndDocumentsOrAnError) {
  auto& page = pages->open("Model");
  fill(page);
  Diagram& diagram = page.get_diagram();
  const auto rect = diagram.get_canvas().document_rectangle();

  // The upper-case suffix is deliberate: the format must be recognised from PNG as well as from
  // png.
  ASSERT_TRUE(diagram.export_file(pages->path("model.PNG")));
  auto* png = cairo_image_surface_create_from_png(pages->path("model.PNG").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  // The picture is 20 pixels wider and higher than the rectangle round the nodes, and fractions
  // are cut off: a width of 400.5 would give 420. The empty model at the end has only this border
  // left, hence its width of 20.
  EXPECT_EQ(cairo_image_surface_get_width(png), static_cast<int>(rect.width + 20));
  EXPECT_EQ(cairo_image_surface_get_height(png), static_cast<int>(rect.height + 20));
  // Transparent outside the nodes.
  EXPECT_EQ(cairo_image_surface_get_data(png)[3], 0);
  cairo_surface_destroy(png);

  ASSERT_TRUE(diagram.export_file(pages->path("model.svg")));
  const std::string svg = Glib::file_get_contents(pages->path("model.svg"));
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  // The closing quote is left out of the search, so a fraction or a unit may follow the whole
  // number.
  EXPECT_NE(svg.find("width=\"" + std::to_string(static_cast<int>(rect.width + 20))), std::string::npos);
  ASSERT_TRUE(diagram.export_file(pages->path("model.pdf")));
  EXPECT_EQ(Glib::file_get_contents(pages->path("model.pdf")).substr(0, 5), "%PDF-");

  // An unknown format returns false without a file and without a box, unlike the failed writes
  // below, which must tell the user.
  EXPECT_FALSE(diagram.export_file(pages->path("model.jpeg")));
  EXPECT_FALSE(Glib::file_test(pages->path("model.jpeg"), Glib::FileTest::EXISTS));
  EXPECT_TRUE(tests::take_message_boxes().empty());

  // A folder that does not exist, and a picture past cairo's limit, are errors the user sees.
  for (const char* name : {"missing/model.png", "missing/model.svg", "missing/model.pdf"}) {
    EXPECT_FALSE(diagram.export_file(pages->path(name))) << name;
    const auto boxes = tests::take_message_boxes();
    ASSERT_EQ(boxes.size(), 1u) << name;
    EXPECT_EQ(boxes[0].rfind("Failed to export model: ", 0), 0u) << boxes[0];
  }
  // Cairo image surfaces go no further than 32767 pixels a side. A node at 40000 stretches the
  // document past that, and as it spoils this model for further exports, it comes last.
  diagram.get_nodes()->back()->set_left(40000);
  EXPECT_FALSE(diagram.export_file(pages->path("huge.png")));
  EXPECT_EQ(tests::take_message_boxes().size(), 1u);

  // An empty model exports an empty picture.
  auto& empty = pages->open("Empty");
  ASSERT_TRUE(empty.get_diagram().export_file(pages->path("empty.png")));
  auto* blank = cairo_image_surface_create_from_png(pages->path("empty.png").c_str());
  EXPECT_EQ(cairo_image_surface_get_width(blank), 20);
  cairo_surface_destroy(blank);
  EXPECT_TRUE(empty.get_diagram().export_file(pages->path("empty.pdf")));
}

// A box selected by a press at its place shows its frame and handles on screen only: the PNG and
// SVG exports are those of the model at rest, and the box stays selected.
TEST_F(ModelFilesGui, ExportsLeaveTheSelectionOut) {
  auto& page = pages->open("Model");
  Diagram& diagram = page.get_diagram();
  auto& canvas = diagram.get_canvas();
  diagram.create_node(NodeKind::TABLE, 40, 40);
  auto table = diagram.get_nodes()->back();
  // Clears whatever mode creation left on the node, so the two "rest" files are a true baseline.
  table->reset_mode();
  for (const char* name : {"rest.png", "rest.svg"}) ASSERT_TRUE(diagram.export_file(pages->path(name)));

  // The canvas has to be on screen before a pointer event can reach it. The click aims at the
  // middle of the table, converted from model to widget coordinates.
  ASSERT_TRUE(tests::iterate_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(canvas.gobj())); }));
  ASSERT_TRUE(tests::pointer_click_at(GTK_WIDGET(canvas.gobj()),
                                      canvas.widget_x(table->get_left() + table->get_width() / 2),
                                      canvas.widget_y(table->get_top() + table->get_height() / 2)));
  // Without this wait the second pair of exports could be made before the selection exists, and
  // would match the first pair for the wrong reason.
  ASSERT_TRUE(tests::iterate_until([&] { return table->has_mode(NodeMode::FOCUSED); }));
  for (const char* name : {"selected.png", "selected.svg"}) ASSERT_TRUE(diagram.export_file(pages->path(name)));
  EXPECT_EQ(Glib::file_get_contents(pages->path("selected.png")), Glib::file_get_contents(pages->path("rest.png")));
  // Each drawing names its surface by a number of its own.
  auto drawing = [&](const char* name) {
    const std::string text = Glib::file_get_contents(pages->path(name));
    return Glib::Regex::create("id=\"surface[0-9]+\"")->replace(text.c_str(), static_cast<gssize>(text.size()), 0, "");
  };
  // Comparing inside EXPECT_TRUE keeps a failure short, where EXPECT_EQ would print both drawings
  // in full.
  EXPECT_TRUE(drawing("selected.svg") == drawing("rest.svg"));
  EXPECT_TRUE(table->has_mode(NodeMode::FOCUSED));
}

// Cairo's arc call draws a line from the current point to the start of the arc. If the note left
// its text position behind, the database drawn next would begin with a stray line between the two
// nodes.
TEST_F(ModelFilesGui, ANodeStartsWithoutThePathOfTheOneBefore) {
  auto& page = pages->open("Model");
  page.get_diagram().create_node(NodeKind::NOTE, 0, 0);
  page.get_diagram().create_node(NodeKind::DATABASE, 300, 300);
  ASSERT_TRUE(page.get_diagram().export_file(pages->path("two.png")));
  auto* png = cairo_image_surface_create_from_png(pages->path("two.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  // Nothing joins the note's text to the database's first arc.
  const int stride = cairo_image_surface_get_stride(png);
  int painted = 0;
  // Scans the 50 x 60 pixels just up and left of the database, where such a line would arrive. The
  // fourth byte of each four-byte pixel is its alpha, and one that is not zero counts as painted.
  for (int y = 240; y < 300; ++y)
    for (int x = 250; x < 300; ++x) painted += cairo_image_surface_get_data(png)[y * stride + x * 4 + 3] != 0;
  EXPECT_EQ(painted, 0);
  cairo_surface_destroy(png);
}

TEST_F(ModelFilesGui, TheDialogsStartWhereTheirCommandsWant) {
  tests::FilePickerStub picker;
  // The source is set on the class and not on a page, and its lambda holds this fixture. It is
  // cleared at the end of the test so that no later call reaches a fixture that is gone.
  ModelHelper::set_model_folder_source([this] { return pages->path("Model"); });
  auto& page = pages->open("Model");
  fill(page);
  ASSERT_TRUE(tests::ModelPages::activate(page, "diagram.export"));
  EXPECT_EQ(tests::FilePickerStub::filter_names(picker.last()),
            (std::vector<std::string>{"All files", "SVG - Scalable Vector Graphics", "PNG - Portable Network Graphics",
                                      "PDF - Portable Document Format"}));
  picker.answer(FilePicker::Outcome::CHOSEN, pages->path("exported"));  // no suffix: nothing is written
  EXPECT_FALSE(Glib::file_test(pages->path("exported"), Glib::FileTest::EXISTS));
  ASSERT_TRUE(tests::ModelPages::activate(page, "diagram.open"));
  EXPECT_EQ(picker.last().folder, pages->path("Model"));
  EXPECT_EQ(picker.last().mode, FilePicker::Mode::OPEN);
  // Dismissing the dialog comes with an error text, but it is the user's choice and must not raise
  // a box.
  picker.answer(FilePicker::Outcome::DISMISSED, "", "dismissed");
  EXPECT_TRUE(tests::take_message_boxes().empty());
  ASSERT_TRUE(tests::ModelPages::activate(page, "diagram.save_as"));
  picker.answer(FilePicker::Outcome::CHOSEN, pages->path("upper.YDM"));
  // The suffix test for models minds the case, unlike the one for exports: upper.YDM does not
  // count as having a suffix and becomes upper.YDM.ydm.
  EXPECT_TRUE(Glib::file_test(pages->path("upper.YDM.ydm"), Glib::FileTest::IS_REGULAR));
  ModelHelper::set_model_folder_source(nullptr);
}

}  // namespace
}  // namespace orvandel::interface::model::model_files_gui_test
