/*
 * Moves a model between its archive file and the working folder. Loading unpacks into a temporary
 * folder, builds the nodes from it, and then renames that folder to the working folder and points
 * the images there. Saving runs the other way: pictures are brought into "Images", the nodes are
 * written to "content.json", and the folder is packed. The file collector links the two halves of
 * a save, as pictures no node uses are marked here and removed when the archive is packed.
 */
#include "interface/archives/model_archive.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <set>
#include <string_view>

#include <glib/gstdio.h>
#include <glibmm/error.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "interface/archives/file_collector.hpp"
#include "interface/model/image.hpp"
#include "interface/model/serialization.hpp"
#include "marnel/core/regular_file.hpp"

namespace orvandel::interface::archives {

namespace {
// Turns an errno value into the file error domain, so callers catch system failures as the same
// Glib::Error as the others.
[[noreturn]] void fail_errno(int code, const std::string& what) {
  throw Glib::Error(G_FILE_ERROR, g_file_error_from_errno(code), what + ": " + g_strerror(code));
}

// What a model's content file may hold: as much as the unpacking lets one entry hold.
const std::size_t LARGEST_CONTENT = ArchiveLimits{}.entry_size;

// Uses lstat, so a symbolic link does not count as regular even when it points to a regular file;
// a missing path gives false too.
bool is_regular(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

ModelArchive::ModelArchive(const Glib::RefPtr<Gio::File>& file) : ArchiveBase(file) {}

Glib::RefPtr<Gio::File> ModelArchive::get_images_folder() const {
  return get_unarchived_location()->get_child("Images");
}

Glib::RefPtr<Gio::File> ModelArchive::get_thumbnails_folder() const {
  return get_unarchived_location()->get_child("Thumbnails");
}

Glib::RefPtr<Gio::File> ModelArchive::get_content_file() const {
  return get_unarchived_location()->get_child("content.json");
}

std::string ModelArchive::get_path() const {
  auto parent = get_opened_file()->get_parent();
  return (parent ? parent->get_path() : std::string()) + "/" + get_opened_file()->get_basename();
}

void ModelArchive::prepare() {
  ArchiveBase::prepare();
  for (const auto& folder : {get_images_folder(), get_thumbnails_folder()})
    if (g_mkdir_with_parents(folder->get_path().c_str(), 0700) != 0)
      fail_errno(errno, "Cannot create " + folder->get_path());
  const std::string content = get_content_file()->get_path();
  // Existing content is kept: load() calls prepare() after the unpacked folder has taken its
  // place, and an unconditional write would empty the model's content.
  if (!Glib::file_test(content, Glib::FileTest::EXISTS)) Glib::file_set_contents(content, "");
}

NodeList ModelArchive::load(model::Canvas* canvas, std::string* source) {
  const std::string file = get_opened_file()->get_path();
  struct stat st;
  if (stat(file.c_str(), &st) != 0) fail_errno(errno, "Error opening " + file);
  if (!S_ISREG(st.st_mode))
    throw Glib::Error(G_FILE_ERROR, G_FILE_ERROR_FAILED, "Error opening " + file + ": not a file");
  auto parent = get_opened_file()->get_parent();
  const std::string folder = parent ? parent->get_path() : std::string("/");
  // The X's must come last: g_mkdtemp_full replaces them in place, so `fresh` then holds the name
  // of the folder really created.
  std::string fresh = Glib::build_filename(folder, working_name(get_opened_file()->get_basename()) + ".XXXXXX");
  if (!g_mkdtemp_full(fresh.data(), 0700)) fail_errno(errno, "Cannot create a folder beside " + file);
  NodeList nodes;
  try {
    extract(file, fresh);
    const std::string content_path = Glib::build_filename(fresh, "content.json");
    // Just unpacked, its pages are still cached: it is seen in place rather than copied.
    const auto content = orvandel::model::core::RegularFile::map(content_path, LARGEST_CONTENT);
    // The nodes are built while the files still lie in `fresh`, so this is the folder they are
    // given; the loop after prepare() corrects it.
    const std::string named = model::Serialization::load_document(nodes, canvas, content->text(), fresh, file);
    if (source) *source = named;
    // The model reads well: its folder becomes the working folder.
    const std::string location = get_unarchived_location()->get_path();
    // A rename cannot replace a folder that has entries, so the old working folder has to go
    // first.
    remove_tree(location);
    if (g_rename(fresh.c_str(), location.c_str()) != 0) fail_errno(errno, "Cannot rename " + fresh);
  } catch (...) {
    // A failure while cleaning up is swallowed so that the caller gets the error that stopped the
    // load.
    try {
      remove_tree(fresh);
    } catch (const Glib::Error&) {
    }
    throw;
  }
  prepare();
  // The images were loaded against the temporary folder, whose name no longer exists after the
  // rename.
  for (const auto& node : nodes)
    if (auto* image = dynamic_cast<model::Image*>(node.get()))
      image->set_base_folder(get_unarchived_location()->get_path());
  return nodes;
}

// Brings each image's file into the working folder and collects the names in use, relative to that
// folder, in `kept`. What lies in "Images" and is not in `kept` is then marked for deletion.
void ModelArchive::store_images(const NodeList& nodes) {
  const std::string location = get_unarchived_location()->get_path();
  const std::string images = get_images_folder()->get_path();
  std::set<std::string> kept;
  auto free_name = [&](const model::Node& node, const std::string& suffix) {
    for (int n = 1;; ++n) {
      std::string name =
          "Images/image-" + std::to_string(node.get_id()) + (n == 1 ? "" : "-" + std::to_string(n)) + suffix;
      // A name on disk is passed over even if its file may soon be unused, since a later node can
      // still refer to it. For node 7 with "Images/image-7.png" taken, the result is
      // "Images/image-7-2.png".
      if (!Glib::file_test(Glib::build_filename(location, name), Glib::FileTest::EXISTS) && !kept.count(name))
        return name;
    }
  };
  for (const auto& node : nodes) {
    auto* image = dynamic_cast<model::Image*>(node.get());
    if (!image) continue;
    std::string name = image->get_filename();
    const bool here = image->get_base_folder() == location && !Glib::path_is_absolute(name) &&
                      is_regular(Glib::build_filename(location, name));
    if (!image->get_pixbuf()) {
      // A picture this program cannot show is still the user's: its bytes stay with the model.
      const std::string file = image->resolve_filename(name);
      if (file.empty() || !is_regular(file)) continue;
      if (!here) {
        const std::string base = Glib::path_get_basename(file);
        // The suffix is kept from the last dot: "photo.jpeg" gives ".jpeg", while "photo" and
        // ".photo" give none, as a leading dot starts a hidden name.
        const auto dot = base.rfind('.');
        name = free_name(*node, dot == std::string::npos || dot == 0 ? std::string() : base.substr(dot));
        Glib::file_set_contents(
            Glib::build_filename(location, name),
            orvandel::model::core::RegularFile::read(file, orvandel::model::core::RegularFile::LARGEST_VALUE));
        image->stored_as(name, location);
      }
      kept.insert(name);
      continue;
    }
    // An image that lies here but is not stored is written anew under a free name; its old file
    // then drops out of `kept` unless another node uses it.
    if (!(here && image->is_stored())) {
      // A picture from elsewhere (a file the user picked, the clipboard, another model) is copied in.
      name = free_name(*node, ".png");
      image->save_image(Glib::build_filename(location, name), "png");
      image->stored_as(name, location);
    }
    kept.insert(name);
  }
  Glib::Dir dir(images);
  for (const auto& entry : dir) {
    const std::string name = "Images/" + entry;
    if (!kept.count(name) && is_regular(Glib::build_filename(images, entry)))
      get_file_collector()->mark_for_deletion(Gio::File::create_for_path(Glib::build_filename(images, entry)));
  }
}

// The order matters: store_images() lists the "Images" folder, which prepare() creates, and may
// give images new names, which have to be settled before the nodes are written. Packing comes last
// to take in both.
void ModelArchive::save(const NodeList& nodes, const std::string& source) {
  prepare();
  store_images(nodes);
  model::Serialization::save(nodes, get_content_file()->get_path(), source);
  save_archive();
}

}  // namespace orvandel::interface::archives
