#pragma once

#include <memory>
#include <string>

#include <gdkmm/pixbuf.h>
#include <glibmm/refptr.h>

#include "interface/model/node.hpp"

namespace orvandel::interface::model {

// A picture stretched to the node. Its file name is absolute while it points at a file the user
// picked, and relative to the model's own folder ("Images/...") once the model keeps the picture.
// A name read from a document (a model someone sent, the clipboard) is only ever looked for inside
// the model's folder: such a node never reads, or copies into the model, a file elsewhere.
class Image : public Node {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<Image> create() { return std::make_shared<Image>(); }
  static std::shared_ptr<Image> create_with_file(const std::string& path);
  Image();

  const std::string& get_filename() const { return m_filename; }
  // Stores the name and loads the picture; a failure is logged ("Failed to load file: %s") and the
  // previous picture stays. Always announces "filename".
  void set_filename(const std::string& filename);
  const Glib::RefPtr<Gdk::Pixbuf>& get_pixbuf() const { return m_pixbuf; }
  void set_pixbuf(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf);

  // The folder relative names are read from (the model's working folder); reads the picture again
  // when it is not there yet.
  void set_base_folder(const std::string& folder);
  const std::string& get_base_folder() const { return m_base_folder; }
  // The file the name stands for: an absolute name as it is, a relative one inside the base folder.
  // Empty when it cannot be resolved (no base folder, a name that leaves it, or an absolute name
  // read from a document).
  std::string resolve_filename(const std::string& filename) const;

  // Reads the picture of `path` (resolved as above) on a worker: it shows once it is read, unless
  // another picture was set meanwhile. A name that cannot be resolved, or a file that is not a
  // regular one where that is asked, throws Glib::Error at once; a failure of the read is logged,
  // and a picture past helpers::ImageCache::LARGEST_PICTURE pixels is also told in a message box.
  // An empty name does nothing.
  void load_image(const std::string& path);
  // Whether a picture is still being read.
  bool is_loading() const { return m_pending; }
  // Writes the picture as `type` ("png"); nothing without one; throws Glib::Error.
  void save_image(const std::string& path, const std::string& type) const;
  // Sets the size to the picture's pixel size.
  void reset();
  // Whether the picture is the one in the file the name stands for.
  bool is_stored() const { return m_stored; }
  // The picture now lives in `relative` inside `folder` (a model's working folder).
  void stored_as(const std::string& relative, const std::string& folder);

  void initialize(Canvas* canvas, double x, double y) override;
  void load(ContentValue object) override;
  void draw_content(cairo_t* cr, double x, double y) override;

private:
  std::string m_filename;
  std::string m_base_folder;
  Glib::RefPtr<Gdk::Pixbuf> m_pixbuf;
  bool m_stored = false;
  // The name came from a document, not from the user; set while one is read.
  bool m_from_document = false;
  bool m_reading = false;
  // Counts the pictures set or asked for: a read shows only while it is the last.
  unsigned m_loading = 0;
  bool m_pending = false;
  // The file last read on a worker.
  std::string m_reading_file;
  // The picture scaled to the node's size, made again only when the size changes.
  Glib::RefPtr<Gdk::Pixbuf> m_scaled;
};

}  // namespace orvandel::interface::model
