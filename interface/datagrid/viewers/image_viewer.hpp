#pragma once

#include <glibmm/refptr.h>
#include <glibmm/variant.h>

#include "interface/datagrid/cell_viewer_base.hpp"

namespace Gio {
class SimpleAction;
class SimpleActionGroup;
}  // namespace Gio
namespace Gtk {
class Label;
class Picture;
class PopoverMenu;
}  // namespace Gtk

namespace orvandel::interface::widgets {
class AnimationPaintable;
}

namespace orvandel::interface::datagrid {

// Shows a binary value as a picture (animations play), decoded on a worker, and replaces it from a
// dropped or imported file. The page "image" of the cell viewer panel, shown first, so it may be
// bound before its first initialize; it then draws the value on the next bind.
class ImageViewer : public CellViewerBase {
public:
  ImageViewer();

  void initialize(Gtk::Box& toolbar) override;
  // A binary value, or a NULL one (which becomes binary), takes the file's bytes.
  void import_async(const std::string& filename, vossa::foundation::AsyncCallback<void> callback) override;

  // The picture's content fit (0 fill, 1 contain, 2 cover, 3 scale down); null before initialize.
  Gtk::Picture* get_picture() { return m_picture; }
  // True while the picture shows the bound value rather than the placeholder.
  bool get_showing_image() const { return m_showing_image; }
  // True while the bound value is being decoded.
  bool get_decoding() const { return m_pending; }
  // Why the bound value shows no picture, when it is one too large to show; empty otherwise.
  std::string get_notice() const;

protected:
  void update_view_content() override;

private:
  // Nothing shown, but `notice` when given (why the picture is not shown).
  void show_placeholder(const std::string& notice = {});
  void on_resize(const Glib::VariantBase& parameter);
  void handle_context_menu(int n_press, double x, double y);

  Gtk::Picture* m_picture = nullptr;
  Gtk::Label* m_notice = nullptr;
  Gtk::PopoverMenu* m_popover = nullptr;
  Glib::RefPtr<widgets::AnimationPaintable> m_paintable;
  Glib::RefPtr<Gio::SimpleActionGroup> m_actions;
  Glib::RefPtr<Gio::SimpleAction> m_resize;
  bool m_showing_image = false;
  // Counts the decodes started: only the last one's picture is shown.
  unsigned m_decoding = 0;
  bool m_pending = false;
};

}  // namespace orvandel::interface::datagrid
