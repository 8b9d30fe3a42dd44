#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interface/archives/archive_base.hpp"
#include "interface/model/imodel_file.hpp"

namespace orvandel::interface::archives {

using NodeList = model::NodeList;

// A model file ("*.ydm"): a ZIP archive of "content.json" and the pictures of the model under
// "Images/". While the model is open its content lives in the working folder beside the file.
//
// Loading reads the file into a fresh folder first and only then makes it the working folder, so a
// file that cannot be read changes nothing on disk or in the open model.
class ModelArchive : public ArchiveBase, public model::IModelFile {
public:
  static std::shared_ptr<ModelArchive> create(const Glib::RefPtr<Gio::File>& file) {
    return std::make_shared<ModelArchive>(file);
  }
  explicit ModelArchive(const Glib::RefPtr<Gio::File>& file);

  // The working folder with its "Images" and "Thumbnails" folders and "content.json".
  void prepare() override;
  // The nodes of the model file, initialised on `canvas`; `source` receives the model file a backup
  // stands for. Throws Glib::Error.
  NodeList load(model::Canvas* canvas, std::string* source = nullptr) override;
  // Writes the nodes and their pictures into the working folder (prepared when needed) and packs it
  // into the model file. Pictures no node shows any more are left out. A backup names the model file
  // it stands for in `source`. Throws Glib::Error.
  void save(const NodeList& nodes, const std::string& source = {}) override;
  // Removes the working folder.
  void close() override { clean(); }
  bool is_opened() const override { return ArchiveBase::is_opened(); }
  std::string get_file_path() const override { return get_opened_file()->get_path(); }
  std::string get_working_folder() const override { return get_unarchived_location()->get_path(); }

  bool get_overwrite() const { return m_overwrite; }
  void set_overwrite(bool overwrite) { m_overwrite = overwrite; }
  Glib::RefPtr<Gio::File> get_images_folder() const;
  Glib::RefPtr<Gio::File> get_thumbnails_folder() const;
  Glib::RefPtr<Gio::File> get_content_file() const;
  // The model file's folder, "/" and its name.
  std::string get_path() const;

private:
  void store_images(const NodeList& nodes);

  bool m_overwrite = false;
};

}  // namespace orvandel::interface::archives
