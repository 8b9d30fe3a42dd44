#pragma once

#include <functional>
#include <memory>
#include <string>

#include "interface/contracts/irecoverable.hpp"
#include "interface/model/diagram.hpp"
#include "interface/objects/worksheet.hpp"

namespace orvandel::interface::widgets {
class Toolbar;
}

namespace orvandel::interface::model {

// The document page of one data model: a toolbar above a diagram. Every edit of the model marks
// the page modified; saving writes the model file (or asks for one); the workspace backs an unsaved
// model up into its own file and restores it on the next start.
//
// The page's extend is its model file: a page opened on a file reads it.
class ModelView : public objects::Worksheet, public contracts::IRecoverable {
public:
  ModelView();
  ~ModelView() override;

  Diagram& get_diagram() { return m_diagram; }
  widgets::Toolbar& get_toolbar() { return *m_toolbar; }

  // The diagram's file name.
  const std::string& get_filename() const;
  void set_filename(const std::string& filename);
  // Reads the model file; the page is titled by the file's name and clean, whether it read or not.
  void load_from_file(const std::string& filename);
  // Saves into the model file, or asks for one when the model has none; a failure is shown. `done`
  // hears once the file is written (no error), or why not (G_IO_ERROR_CANCELLED when the dialog
  // was dismissed); not at all when the page closed meanwhile.
  void save_model(std::function<void(const Glib::Error*)> done = nullptr);

  void initialize(const Connection& connection, const std::string& database, const std::string& schema,
                  const std::string& object, const std::string& extend) override;
  // Completes when the model is written, or with why it was not.
  void save_async(vossa::foundation::AsyncCallback<void> callback) override;
  void save_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result) override;

  // A clean page bound to a file gives that file; otherwise a copy of the model goes to a new
  // "orvandel-model-<MMDDHHMMSS>.ydm" in the folder, and the page stays as it is.
  void backup_async(const std::string& auto_save_path, vossa::foundation::AsyncCallback<std::string> callback) override;
  std::string backup_finish(const std::shared_ptr<vossa::foundation::AsyncResult<std::string>>& result) override;
  // Reads the backup (or the model file), keeps the page's title and sets its modified flag.
  void restore_async(const std::string& filename, bool dirty, vossa::foundation::AsyncCallback<void> callback) override;
  void restore_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result) override;

  // The model's working folder goes with the page.
  void close() override;
  Gtk::Widget* get_default_focus() override;

private:
  std::string get_title() const;
  void set_title(const std::string& title);

  widgets::Toolbar* m_toolbar = nullptr;
  // A member, not a child the dock may dispose of first: closing the page still reaches it.
  Diagram m_diagram;
};

}  // namespace orvandel::interface::model
