#pragma once

#include <glibmm/refptr.h>
#include <glibmm/variant.h>

#include "interface/datagrid/cell_viewer_base.hpp"

namespace Gio {
class SimpleAction;
class SimpleActionGroup;
}  // namespace Gio
namespace Gtk {
class Picture;
class PopoverMenu;
}  // namespace Gtk

namespace orvandel::interface::widgets {
class AnimationPaintable;
}

namespace orvandel::interface::datagrid {

// Shows a binary value as a picture (animations play) and replaces it from a dropped or imported
// file. The page "image" of the cell viewer panel, shown first, so it may be bound before its
// first initialize; it then draws the value on the next bind.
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

protected:
  void update_view_content() override;

private:
  void show_placeholder();
  void on_resize(const Glib::VariantBase& parameter);
  void handle_context_menu(int n_press, double x, double y);

  Gtk::Picture* m_picture = nullptr;
  Gtk::PopoverMenu* m_popover = nullptr;
  Glib::RefPtr<widgets::AnimationPaintable> m_paintable;
  Glib::RefPtr<Gio::SimpleActionGroup> m_actions;
  Glib::RefPtr<Gio::SimpleAction> m_resize;
  bool m_showing_image = false;
};

}  // namespace orvandel::interface::datagrid
