// Model files on disk: what a save writes, what a load refuses, and what is left behind.
#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <vector>

#include <glib/gstdio.h>
#include <glibmm/error.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>
#include <gtkmm/init.h>

#include "interface/archives/archive_base.hpp"
#include "interface/archives/file_collector.hpp"
#include "interface/archives/model_archive.hpp"
#include "interface/model/image.hpp"
#include "interface/model/note.hpp"
#include "interface/model/serialization.hpp"
#include "interface/model/table.hpp"
#include "marnel/core/regular_file.hpp"
#include "tests/support/main_loop.hpp"

namespace archive_test {
namespace {

using orvandel::interface::archives::ArchiveBase;
using orvandel::interface::archives::FileCollector;
using orvandel::interface::archives::ModelArchive;
namespace model = orvandel::interface::model;

// The wrappers of pictures and layouts, which need no display.
class Wrappers : public ::testing::Environment {
public:
  // Registers gtkmm's wrapper types without opening a display, so the model classes can wrap GTK
  // and GdkPixbuf objects in a plain test process.
  void SetUp() override { Gtk::init_gtkmm_internals(); }
};
// The initializer runs before main, which is early enough for googletest to call SetUp ahead of
// the first test. Googletest owns the environment and deletes it, so nothing here may.
const auto* const wrappers = ::testing::AddGlobalTestEnvironment(new Wrappers());

// A folder of its own for each test, with the archive's target folder inside it: anything written
// outside the target shows up beside it.
class ArchiveTest : public ::testing::Test {
protected:
  // g_mkdtemp replaces the X's in place, which is why the template is a mutable string and becomes
  // m_root afterwards. With the target one level down, an entry such as "../evil.txt" would land
  // in m_root, where listing() sees it.
  void SetUp() override {
    std::string tmpl = Glib::build_filename(g_get_tmp_dir(), "orvandel-archive-XXXXXX");
    ASSERT_NE(g_mkdtemp(tmpl.data()), nullptr);
    m_root = tmpl;
    m_target = Glib::build_filename(m_root, "target");
    ASSERT_EQ(g_mkdir(m_target.c_str(), 0700), 0);
  }
  void TearDown() override { ArchiveBase::remove_tree(m_root); }

  // Every path below `folder`, relative to it.
  static std::set<std::string> listing(const std::string& folder, const std::string& prefix = "") {
    // Folders are listed as well as their contents: a target holding Images/a.txt gives "target",
    // "target/Images" and "target/Images/a.txt".
    std::set<std::string> names;
    Glib::Dir dir(folder);
    for (const auto& name : dir) {
      const std::string path = Glib::build_filename(folder, name);
      names.insert(prefix + name);
      struct stat st;
      // lstat looks at the link and not at what it points to, so a link to a folder is listed by
      // name but not entered. Following one that points back to m_root would recurse without end.
      if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        for (const auto& below : listing(path, prefix + name + "/")) names.insert(below);
    }
    return names;
  }

  struct Entry {
    // The defaults let a case give just what matters to it: {"Images", AE_IFDIR} is a folder, and
    // a regular file adds its content.
    Entry(std::string name, mode_t type = AE_IFREG, std::string content = {}, std::string link = {}, bool hard = false)
        : name(std::move(name)), type(type), content(std::move(content)), link(std::move(link)), hard(hard) {}
    std::string name;
    mode_t type;
    std::string content;
    std::string link;  // symbolic link target, or the hard link's source
    bool hard;
  };

  // Writes the entries in the given order with libarchive and returns the path under m_root. An
  // existing file of that name is replaced, which the loops below rely on when they reuse one
  // name. With `tar` the format is pax, whatever extension the name has.
  std::string write_zip(const std::string& name, const std::vector<Entry>& entries, bool tar = false) {
    const std::string path = Glib::build_filename(m_root, name);
    archive* a = archive_write_new();
    if (tar) archive_write_set_format_pax(a);
    else archive_write_set_format_zip(a);
    EXPECT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    for (const auto& e : entries) {
      archive_entry* entry = archive_entry_new();
      archive_entry_set_pathname(entry, e.name.c_str());
      archive_entry_set_filetype(entry, e.type);
      archive_entry_set_perm(entry, 0644);
      // A hard link is told by its flag and not by its type, so it is tested first; such an entry
      // keeps AE_IFREG.
      if (e.hard) archive_entry_set_hardlink(entry, e.link.c_str());
      else if (e.type == AE_IFLNK) archive_entry_set_symlink(entry, e.link.c_str());
      // The size has to be set before the header is written: libarchive takes no more data for an
      // entry than its header declares.
      archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
      archive_write_header(a, entry);
      if (!e.content.empty()) archive_write_data(a, e.content.data(), e.content.size());
      archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
    return path;
  }

  // The names of the entries of an archive.
  static std::vector<std::string> entries_of(const std::string& path) {
    // Names come back in stored order. A file that cannot be opened as ZIP gives an empty list, so
    // a comparison with the expected names fails instead of crashing.
    std::vector<std::string> names;
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    if (archive_read_open_filename(a, path.c_str(), 10240) == ARCHIVE_OK) {
      // The entry belongs to the reader, which reuses it for each header, so it is not freed here
      // and its name is copied at once. The loop stops at the end of the archive or at the first
      // header that does not read cleanly.
      archive_entry* entry = nullptr;
      while (archive_read_next_header(a, &entry) == ARCHIVE_OK) names.push_back(archive_entry_pathname(entry));
    }
    archive_read_free(a);
    return names;
  }

  std::string m_root;
  std::string m_target;
};

TEST_F(ArchiveTest, HostileArchivesAreRefusedAndWriteNothingOutside) {
  ArchiveBase::Limits small;
  // Small bounds keep the oversized cases cheap: five entries, 1 MiB for one entry and 2 MiB for
  // the whole.
  small.entries = 5;
  small.entry_size = 1 << 20;
  small.total_size = 2 << 20;
  // 1048577 bytes, one more than an entry may have but well below the total of 2097152, so the
  // case tests the bound of a single entry.
  const std::string big(small.entry_size + 1, 'x');
  struct Case {
    const char* what;
    // A function and not a ready path, so each archive is written in its own turn of the loop,
    // just before the folder is listed.
    std::function<std::string()> make;
  };
  const std::vector<Case> cases = {
      {"a parent folder",
       [&] {
         // A harmless entry comes first, so the refusal may come when content.json is already in
         // the target. The check after the throw allows for that.
         return write_zip("dots.zip", {{"content.json", AE_IFREG, "{}"}, {"../evil.txt", AE_IFREG, "x"}});
       }},
      {"a deep parent folder",
       [&] {
         // Images takes up the first "..", and the second climbs out of the target: the path
         // resolves to m_root/evil.txt. A check of how the name begins would not notice it.
         return write_zip("deep.zip", {{"Images/../../evil.txt", AE_IFREG, "x"}});
       }},
      {"an absolute path",
       [&] {
         // The absolute path points into m_root, so a file written there would show in the listing
         // and be removed by TearDown.
         return write_zip("absolute.zip", {{m_root + "/evil.txt", AE_IFREG, "x"}});
       }},
      {"a symbolic link",
       [&] {
         // The link leads from the target to the folder above it. An extractor that created it
         // would give later entries under Images/ a way out.
         return write_zip("symlink.zip", {{"Images", AE_IFLNK, "", m_root}});
       }},
      // ZIP has no hard links; an archive that carries them is of another format.
      {"a hard link",
       [&] {
         // The true inside the braces marks the entry as a hard link; the last one selects the tar
         // format.
         return write_zip("hard.zip", {{"a", AE_IFREG, "", "/etc/passwd", true}}, true);
       }},
      {"a huge entry",
       [&] {
         return write_zip("huge.zip", {{"content.json", AE_IFREG, big}});
       }},
      {"too many entries",
       [&] {
         // Six entries against a bound of five, each of one byte, so the sizes play no part in the
         // refusal.
         std::vector<Entry> many;
         for (int i = 0; i < 6; ++i) many.push_back({"file" + std::to_string(i), AE_IFREG, "x"});
         return write_zip("many.zip", many);
       }},
      {"not a ZIP",
       [&] {
         const std::string path = Glib::build_filename(m_root, "text.zip");
         Glib::file_set_contents(path, "this is no archive at all");
         return path;
       }},
  };
  for (const auto& c : cases) {
    const std::string path = c.make();
    // Listed after the archive is made, so that the archive itself counts as already there and is
    // not reported as something the extraction wrote.
    const auto before = listing(m_root);
    EXPECT_THROW(ArchiveBase::extract(path, m_target, small), Glib::Error) << c.what;
    // Whatever was extracted before the refusal stays inside the target.
    for (const auto& name : listing(m_root))
      EXPECT_TRUE(before.count(name) || name.rfind("target/", 0) == 0) << c.what << " wrote " << name;
    // The next case needs an empty target, since a refused extraction may have left files in it.
    ArchiveBase::remove_tree(m_target);
    ASSERT_EQ(g_mkdir(m_target.c_str(), 0700), 0);
  }
}

TEST_F(ArchiveTest, ExtractionWithinLimitsAndOfAnEmptyFile) {
  const std::string path = write_zip(
      "good.zip", {{"Images", AE_IFDIR}, {"Images/a.txt", AE_IFREG, "picture"}, {"content.json", AE_IFREG, "{}"}});
  // Without a third argument the default limits apply.
  ArchiveBase::extract(path, m_target);
  EXPECT_EQ(listing(m_target), (std::set<std::string>{"Images", "Images/a.txt", "content.json"}));
  // A file of zero bytes is accepted as an empty archive, unlike the short text in the test above,
  // which is refused.
  const std::string empty = Glib::build_filename(m_root, "empty.ydm");
  Glib::file_set_contents(empty, "");
  EXPECT_NO_THROW(ArchiveBase::extract(empty, m_target));

  // Of two entries of one path the last lands on disk, whatever folder of the same name comes
  // before it.
  const std::string large(300000, 'q');
  const std::string twice = write_zip("twice.zip", {{"content.json", AE_IFREG, "first"},
                                                    {"Images/content.json", AE_IFREG, "other"},
                                                    {"./content.json", AE_IFREG, large + "last"}});
  ArchiveBase::remove_tree(m_target);
  ASSERT_EQ(g_mkdir(m_target.c_str(), 0700), 0);
  ArchiveBase::extract(twice, m_target);
  EXPECT_EQ(Glib::file_get_contents(Glib::build_filename(m_target, "content.json")), large + "last");
}

TEST_F(ArchiveTest, ModelFilesHoldTheContentAndReadBack) {
  const std::string file = Glib::build_filename(m_root, "shop.ydm");
  auto archive = ModelArchive::create(Gio::File::create_for_path(file));
  EXPECT_EQ(archive->get_path(), m_root + "/shop.ydm");
  auto note = model::Note::create();
  note->initialize(nullptr, 10, 20);
  note->set_text("kept");
  archive->save({note});
  // The empty folders are not stored, and no temporary file is left.
  EXPECT_EQ(entries_of(file), (std::vector<std::string>{"content.json"}));
  // The working folder stands beside the model, named ".~lock.orvandel." plus the file's name, and
  // remains after a save while the archive is open. The set is compared exactly, so any stray file
  // in m_root fails the test; "target" is there from SetUp.
  EXPECT_EQ(listing(m_root),
            (std::set<std::string>{"target", "shop.ydm", ".~lock.orvandel.shop.ydm", ".~lock.orvandel.shop.ydm/Images",
                                   ".~lock.orvandel.shop.ydm/Thumbnails", ".~lock.orvandel.shop.ydm/content.json"}));
  archive->close();
  EXPECT_FALSE(archive->is_opened());

  // A second archive object on the same path, opened after the first was closed, has to take the
  // note from the file and not from anything the first one kept. A successful load leaves it open.
  auto again = ModelArchive::create(Gio::File::create_for_path(file));
  auto nodes = again->load(nullptr);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(std::dynamic_pointer_cast<model::Note>(nodes[0])->get_text(), "kept");
  EXPECT_TRUE(again->is_opened());
}

TEST_F(ArchiveTest, AFailedLoadLeavesTheFileAndTheWorkingFolderAsTheyWere) {
  const std::string file = Glib::build_filename(m_root, "shop.ydm");
  auto archive = ModelArchive::create(Gio::File::create_for_path(file));
  archive->save({});
  const std::string saved = Glib::file_get_contents(file);
  // Puts a known text into the open archive's working copy, so that a later change to it by the
  // failed loads would show.
  Glib::file_set_contents(archive->get_content_file()->get_path(), "{\"nodes\": []}");

  // A model file without content, then one of invalid JSON.
  for (const auto& entries : {std::vector<Entry>{{"other.txt", AE_IFREG, "x"}},
                              std::vector<Entry>{{"content.json", AE_IFREG, "{ not json"}}}) {
    // Both rounds write the same broken.ydm, so the second also shows that the first failure left
    // nothing behind that stops another attempt.
    const std::string broken = write_zip("broken.ydm", entries);
    EXPECT_THROW(ModelArchive::create(Gio::File::create_for_path(broken))->load(nullptr), Glib::Error);
    // A load that fails has to take its own working folder away again, or the folder would remain
    // beside a model that never opened.
    EXPECT_FALSE(Glib::file_test(Glib::build_filename(m_root, ".~lock.orvandel.broken.ydm"), Glib::FileTest::EXISTS));
  }
  EXPECT_EQ(Glib::file_get_contents(file), saved);
  EXPECT_EQ(Glib::file_get_contents(archive->get_content_file()->get_path()), "{\"nodes\": []}");
  // No folder of a failed attempt is left over.
  for (const auto& name : listing(m_root)) EXPECT_EQ(name.find(".ydm."), std::string::npos) << name;
}

TEST_F(ArchiveTest, PicturesAreKeptInsideTheModel) {
  const std::string file = Glib::build_filename(m_root, "pictures.ydm");
  auto archive = ModelArchive::create(Gio::File::create_for_path(file));
  // Eight bits a sample, 4 pixels wide and 3 high. The sides differ, so the width checked at the
  // end would not pass for a picture with its sides swapped.
  auto picture = Gdk::Pixbuf::create(Gdk::Colorspace::RGB, false, 8, 4, 3);
  picture->fill(0xff0000ff);
  auto image = std::dynamic_pointer_cast<model::Image>(model::Node::factory_model(model::NodeKind::IMAGE));
  image->initialize(nullptr, 0, 0);
  image->set_pixbuf(picture);
  archive->save({image});
  // rfind with position 0 matches at the start or not at all, so this is a test for the prefix.
  // The image was given pixels and no name; the save assigns one inside the model.
  EXPECT_EQ(image->get_filename().rfind("Images/", 0), 0u) << image->get_filename();
  const auto entries = entries_of(file);
  // The two are content.json and the one picture.
  EXPECT_EQ(entries.size(), 2u);

  // Saved again without the picture: the file of the picture goes.
  archive->save({});
  EXPECT_EQ(entries_of(file), (std::vector<std::string>{"content.json"}));

  // The save before this one dropped the picture's file, so this one has to store the picture
  // again for an image object that was saved earlier.
  archive->save({image});
  archive->close();
  auto nodes = ModelArchive::create(Gio::File::create_for_path(file))->load(nullptr);
  ASSERT_EQ(nodes.size(), 1u);
  auto read = std::dynamic_pointer_cast<model::Image>(nodes[0]);
  // Pictures are read on a worker, and show when they are in.
  ASSERT_TRUE(read && orvandel::tests::iterate_until([&] { return !read->is_loading(); }));
  ASSERT_TRUE(read->get_pixbuf());
  EXPECT_EQ(read->get_pixbuf()->get_width(), 4);
}

// A model someone sent names pictures outside itself: loading reads none of them, a save copies
// none of their bytes into the model, and one that names a pipe does not hold the load.
TEST_F(ArchiveTest, PicturesNamedOutsideTheModelAreNotFollowed) {
  const std::string secret = Glib::build_filename(m_root, "secret.txt");
  Glib::file_set_contents(secret, "private key bytes");
  const std::string picture = Glib::build_filename(m_root, "elsewhere.png");
  // A real PNG, so an image that stays empty below was not refused for being unreadable as a
  // picture.
  auto pixels = Gdk::Pixbuf::create(Gdk::Colorspace::RGB, false, 8, 2, 2);
  pixels->fill(0x00ff00ff);
  pixels->save(picture, "png");
  const std::string pipe = Glib::build_filename(m_root, "pipe");
  // Opening a named pipe for reading blocks until something opens it for writing, and nothing in
  // this test does so unless the load hangs.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

  // The names are a text file, a valid picture and a pipe, all by absolute path, then a relative
  // path that climbs. From the working folder m_root/.~lock.orvandel.sent.ydm,
  // "Images/../../secret.txt" leads to m_root/secret.txt.
  for (const std::string& named : {secret, picture, pipe, std::string("Images/../../secret.txt")}) {
    // The model's own serializer writes the content, so the document is well formed and the
    // picture's name is its one unusual part.
    const std::string content = model::Serialization::to_text({model::Image::create_with_file(named)}, 2);
    const std::string file = write_zip("sent.ydm", {{"content.json", AE_IFREG, content}});
    auto archive = ModelArchive::create(Gio::File::create_for_path(file));
    // Run apart: a load that opened the pipe would wait for a writer forever.
    auto loading = std::async(std::launch::async, [&] { return archive->load(nullptr); });
    if (loading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "the load waits on " << named;
      // Opening the write end lets a blocked reader's open return, and closing it gives the reader
      // an end of file, so that loading.get() can finish and the failure is reported instead of a
      // hung test. With O_NONBLOCK the open fails at once if nobody is reading, hence the check of
      // fd.
      const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
    }
    // get() also rethrows whatever the load threw on the other thread, so an error there fails the
    // test.
    model::NodeList nodes = loading.get();
    // The load is not refused because of the name: the image node is still there, just without a
    // picture.
    ASSERT_EQ(nodes.size(), 1u) << named;
    auto image = std::dynamic_pointer_cast<model::Image>(nodes[0]);
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->get_pixbuf()) << named;
    // Saving the loaded nodes is the second way the bytes could get in, if the save copied the
    // named file into Images/. The entry list must therefore stay at content.json alone.
    archive->save(nodes);
    EXPECT_EQ(entries_of(file), (std::vector<std::string>{"content.json"})) << named;
    EXPECT_EQ(Glib::file_get_contents(file).find("private key"), std::string::npos) << named;
    // Closing removes the working folder, so the next round, which uses the same file name, starts
    // without one.
    archive->close();
  }

  // A picture the user picks from anywhere is still read and kept in the model; one past the bound
  // of a value is refused by its size, not read.
  const std::string huge = Glib::build_filename(m_root, "huge.png");
  Glib::file_set_contents(huge, Glib::file_get_contents(picture));
  // The file still begins as a valid PNG and is stretched with zero bytes to one byte more than
  // LARGEST_VALUE, so its size is what sets it apart from the picture accepted below.
  ASSERT_EQ(truncate(huge.c_str(), static_cast<off_t>(orvandel::model::core::RegularFile::LARGEST_VALUE) + 1), 0);
  auto refused = model::Image::create();
  refused->initialize(nullptr, 0, 0);
  refused->set_filename(huge);
  // Loading also ends when the picture is refused, so is_loading() alone does not tell success;
  // the pixbuf does.
  ASSERT_TRUE(orvandel::tests::iterate_until([&] { return !refused->is_loading(); }));
  EXPECT_FALSE(refused->get_pixbuf());
  const std::string file = Glib::build_filename(m_root, "mine.ydm");
  auto archive = ModelArchive::create(Gio::File::create_for_path(file));
  auto image = model::Image::create();
  image->initialize(nullptr, 0, 0);
  image->set_filename(picture);
  // The picture is read in the background after set_filename, so the test waits for the pixels
  // before it saves.
  ASSERT_TRUE(orvandel::tests::iterate_until([&] { return !image->is_loading(); }));
  ASSERT_TRUE(image->get_pixbuf());
  archive->save({image});
  EXPECT_EQ(entries_of(file).size(), 2u);
}

// A model whose bytes no longer match their checksum is refused as damaged, not loaded as it reads.
TEST_F(ArchiveTest, AModelWhoseChecksumFailsIsRefused) {
  auto note = model::Note::create();
  note->initialize(nullptr, 10, 20);
  note->set_text("kept");
  const std::string content = model::Serialization::to_text({note}, 2);
  // Stored, not deflated: one changed byte stays a readable document with a wrong checksum.
  const std::string path = Glib::build_filename(m_root, "damaged.ydm");
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  // The option has to be set before the archive is opened for writing. With the bytes stored as
  // they are, the note's text can be found and changed directly in the file.
  ASSERT_EQ(archive_write_set_options(a, "zip:compression=store"), ARCHIVE_OK);
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  archive_entry* entry = archive_entry_new();
  archive_entry_set_pathname(entry, "content.json");
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_perm(entry, 0644);
  archive_entry_set_size(entry, static_cast<la_int64_t>(content.size()));
  archive_write_header(a, entry);
  archive_write_data(a, content.data(), content.size());
  archive_entry_free(entry);
  archive_write_close(a);
  archive_write_free(a);
  std::string bytes = Glib::file_get_contents(path);
  // The search includes the quotes, so `at` is the opening one: k is at +1, e at +2, p at +3 and t
  // at +4. Writing T there gives "kepT", which keeps the length and the JSON valid and leaves the
  // checksum as the one thing that disagrees.
  const auto at = bytes.find("\"kept\"");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 4] = 'T';
  Glib::file_set_contents(path, bytes);

  // Caught by hand because the message matters too: it has to call the model damaged and name its
  // file.
  try {
    ModelArchive::create(Gio::File::create_for_path(path))->load(nullptr);
    ADD_FAILURE() << "a damaged model loaded";
  } catch (const Glib::Error& error) {
    EXPECT_NE(std::string(error.what()).find("damaged"), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
  }
  EXPECT_FALSE(Glib::file_test(Glib::build_filename(m_root, ".~lock.orvandel.damaged.ydm"), Glib::FileTest::EXISTS));
}

// A content file nested far deeper than any model would overflow the parser's stack: it is refused
// by name before it is parsed, in every form it comes in.
TEST_F(ArchiveTest, AModelNestedTooDeepIsRefusedByName) {
  // A hundred thousand opening brackets; `closed` adds as many closing ones, so the nesting is
  // balanced and depth is the reason to refuse it, not a missing bracket.
  const std::string deep(100000, '[');
  const std::string closed = deep + std::string(100000, ']');
  // The four forms put the nesting directly in the node list, inside a node's value, after a
  // comment, and between single quotes. The brackets in the comment must not be counted as closing
  // anything, and a depth count that took the quotes for a string would skip the nesting
  // altogether.
  for (const std::string& content :
       {"{\"nodes\": [" + closed + "]}", "{\"nodes\": [{\"kind\": " + closed + "}]}",
        "{\"nodes\": [/* ]]]] */ " + closed + "]}", "{\"nodes\": [/'/ " + closed + " /'/]}"}) {
    const std::string file = write_zip("deep.ydm", {{"content.json", AE_IFREG, content}});
    try {
      ModelArchive::create(Gio::File::create_for_path(file))->load(nullptr);
      ADD_FAILURE() << "a model nested too deep loaded";
    } catch (const Glib::Error& error) {
      // The error has to name the file, so the user can tell which model was refused.
      EXPECT_NE(std::string(error.what()).find(file), std::string::npos) << error.what();
    }
  }
  model::NodeList pasted;
  // Pasted text goes to the serializer without an archive, so the depth has to be checked there as
  // well. There is no file to name, so the kind of error is all that is tested.
  EXPECT_THROW(model::Serialization::load_from_text(pasted, nullptr, "{\"nodes\": [" + closed + "]}", 0, 0),
               Glib::Error);
}

TEST_F(ArchiveTest, RemovingAFolderNeverFollowsALink) {
  const std::string outside = Glib::build_filename(m_root, "outside");
  g_mkdir(outside.c_str(), 0700);
  Glib::file_set_contents(Glib::build_filename(outside, "keep.txt"), "keep");
  auto archive = ModelArchive::create(Gio::File::create_for_path(Glib::build_filename(m_root, "links.ydm")));
  // prepare() creates the working folder with its Images folder, without any load or save; the
  // links below are placed in it.
  archive->prepare();
  const std::string location = archive->get_unarchived_location()->get_path();
  // One link to a folder, a level down, and one to a file at the top. Removal that followed the
  // first would empty `outside`, so close() has to delete the links themselves and leave keep.txt
  // alone.
  ASSERT_EQ(symlink(outside.c_str(), Glib::build_filename(location, "Images/away").c_str()), 0);
  ASSERT_EQ(symlink(Glib::build_filename(outside, "keep.txt").c_str(), Glib::build_filename(location, "file").c_str()),
            0);
  archive->close();
  EXPECT_FALSE(Glib::file_test(location, Glib::FileTest::EXISTS));
  EXPECT_EQ(Glib::file_get_contents(Glib::build_filename(outside, "keep.txt")), "keep");

  // A folder without the working folder's name is never removed by a close.
  ArchiveBase other(Gio::File::create_for_path(Glib::build_filename(m_root, "x")));
  EXPECT_NO_THROW(other.clean());
}

TEST_F(ArchiveTest, FileCollectorCountsByName) {
  auto location = Gio::File::create_for_path(m_target);
  FileCollector collector(location);
  // Two different paths with the same last name. References are counted by that name, so one taken
  // through Images/a.png is also seen through a.png.
  auto inside = location->get_child("Images")->get_child("a.png");
  auto same_name = location->get_child("a.png");
  collector.ref_file(inside);
  EXPECT_EQ(collector.file_references(same_name), 1);
  // This drops the last reference, from 1 to 0, and that marks the file for deletion.
  collector.unref_file(inside);
  EXPECT_TRUE(collector.is_marked(inside));
  // A new reference takes the mark away again, and the count restarts from 0, so it is 1 and not
  // 2.
  collector.ref_file(inside);
  EXPECT_FALSE(collector.is_marked(inside));
  EXPECT_EQ(collector.file_references(inside), 1);
  // The path lies outside the collector's location, so the request to mark it has no effect.
  collector.mark_for_deletion(Gio::File::create_for_path("/elsewhere/b.png"));
  EXPECT_FALSE(collector.is_marked(Gio::File::create_for_path("/elsewhere/b.png")));
}

}  // namespace
}  // namespace archive_test
