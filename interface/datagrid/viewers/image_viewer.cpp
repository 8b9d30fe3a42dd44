/*
 * Displays the bound binary value as a still or animated picture that can be fitted in four ways
 * and replaced from a file. A bind clears the old picture, decodes the bytes on a worker, then
 * puts the result into the viewer's paintable, or shows a notice if the picture is too large. The
 * decode counter links the two halves, so a result that arrives after a newer bind is ignored.
 * Widgets are made in initialize, while the resize action exists from construction, which is why
 * methods check for null widgets.
 */
#include "interface/datagrid/viewers/image_viewer.hpp"

#include <giomm/menu.h>
#include <giomm/simpleaction.h>
#include <giomm/simpleactiongroup.h>
#include <glibmm/i18n.h>
#include <glibmm/variant.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/label.h>
#include <gtkmm/picture.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/scrolledwindow.h>

#include "interface/helpers/image_cache.hpp"
#include "interface/widgets/animation_paintable.hpp"
#include "marnel/core/c_handle.hpp"
#include "marnel/data/row_model.hpp"
#include "marnel/data/value_binary.hpp"
#include "vossa/foundation/async.hpp"

namespace orvandel::interface::datagrid {

using vossa::foundation::AsyncCallback;

ImageViewer::ImageViewer() {
  set_name("image");
  m_actions = Gio::SimpleActionGroup::create();
  // State 1 is contain, the fit that initialize gives the picture.
  m_resize = Gio::SimpleAction::create("resize", Glib::VARIANT_TYPE_INT32, Glib::Variant<int>::create(1));
  m_resize->signal_activate().connect(sigc::mem_fun(*this, &ImageViewer::on_resize));
  m_actions->add_action(m_resize);
  insert_action_group("ImageViewer", m_actions);
}

void ImageViewer::initialize(Gtk::Box& toolbar) {
  if (m_initialized) return;
  m_paintable = widgets::AnimationPaintable::create();
  m_picture = Gtk::make_managed<Gtk::Picture>();
  m_picture->set_can_shrink(true);
  gtk_picture_set_content_fit(m_picture->gobj(), GTK_CONTENT_FIT_CONTAIN);
  show_placeholder();

  auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
  scrolled->set_hexpand(true);
  scrolled->set_vexpand(true);
  scrolled->set_child(*m_picture);
  append(*scrolled);
  m_notice = Gtk::make_managed<Gtk::Label>();
  m_notice->set_wrap(true);
  m_notice->set_visible(false);
  append(*m_notice);

  add_file_drop_target();

  // One menu for every viewer: a popover keeps part of each menu model it was given.
  static const auto menu = [] {
    auto section = Gio::Menu::create();
    const char* labels[] = {N_("Fill"), N_("Contain"), N_("Cover"), N_("Scale down")};
    // The index is both the label's position and the GtkContentFit number sent to on_resize, so
    // the labels must keep the enum's order: Cover is 2.
    for (int fit = 0; fit < 4; ++fit) {
      auto item = Gio::MenuItem::create(_(labels[fit]), "");
      item->set_action_and_target("ImageViewer.resize", Glib::Variant<int>::create(fit));
      section->append_item(item);
    }
    auto menu = Gio::Menu::create();
    menu->append_section(_("Resize methods"), section);
    return menu;
  }();
  m_popover = Gtk::make_managed<Gtk::PopoverMenu>(menu);
  m_popover->set_has_arrow(false);
  append(*m_popover);
  auto click = Gtk::GestureClick::create();
  click->set_button(3);
  click->signal_pressed().connect(sigc::mem_fun(*this, &ImageViewer::handle_context_menu));
  add_controller(click);

  CellViewerBase::initialize(toolbar);
  // A value bound before the widgets existed is drawn now.
  update_view_content();
}

// Runs during initialize too, when the picture exists but the notice label does not yet, so each
// is checked by itself.
void ImageViewer::show_placeholder(const std::string& notice) {
  m_showing_image = false;
  if (m_picture) m_picture->set_paintable({});
  if (m_notice) {
    m_notice->set_text(notice);
    m_notice->set_visible(!notice.empty());
  }
}

std::string ImageViewer::get_notice() const {
  return m_notice && m_notice->get_visible() ? std::string(m_notice->get_text()) : std::string();
}

void ImageViewer::update_view_content() {
  if (!m_picture) return;
  // Counted even when the value turns out not to be binary: with decode 1 still running, binding a
  // text makes this 2 and the late picture is dropped.
  const unsigned decoding = ++m_decoding;
  auto* binary = dynamic_cast<model::data::ValueBinary*>(bound_value().get());
  show_placeholder();
  m_pending = binary != nullptr;
  if (!binary) return;
  // Decoded on a worker, the picture's size read before its pixels are made: a value may be a large
  // picture, or bytes that only claim to be one.
  auto bytes = ::orvandel::model::core::CHandle<GBytes, g_bytes_unref>(g_bytes_ref(binary->to_bytes()->gobj()));
  using Decoded = ::orvandel::model::core::GObjectPtr<GdkPixbufAnimation>;
  vossa::foundation::run_async<Decoded>(
      [bytes = std::make_shared<decltype(bytes)>(std::move(bytes))] {
        // The reference held by bytes keeps the data alive here even if the cell is given other
        // bytes meanwhile.
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes->get(), &size));
        auto loader = helpers::ImageCache::decode_bytes(std::string_view(data, size), _("The value"));
        // The loader owns the animation and goes at the end of this scope, so the result needs a
        // reference of its own.
        return Decoded::share(gdk_pixbuf_loader_get_animation(loader.get()));
      },
      [this, decoding](const std::shared_ptr<vossa::foundation::AsyncResult<Decoded>>& result) {
        // Tested before m_pending is cleared, since that flag now speaks for the newer bind, whose
        // decode may still be running.
        if (decoding != m_decoding) return;
        m_pending = false;
        try {
          const Decoded animation = result->get();
          if (!animation) return show_placeholder();
          m_paintable->show(animation.get());
          m_picture->set_paintable(m_paintable);
          if (m_notice) m_notice->set_visible(false);
          m_showing_image = true;
        } catch (const Glib::Error& error) {
          // Bytes that are not a picture (a PDF, a text) just show nothing; a picture too large to
          // show says so.
          show_placeholder(helpers::ImageCache::is_too_large(error) ? std::string(error.what()) : std::string());
        }
      },
      G_PRIORITY_DEFAULT, get_cancellable());
}

void ImageViewer::on_resize(const Glib::VariantBase& parameter) {
  const int fit = Glib::VariantBase::cast_dynamic<Glib::Variant<int>>(parameter).get();
  // Numbers outside 0 to 3 are no GtkContentFit, so they must not reach the cast below or the
  // action's state.
  if (fit < 0 || fit > 3) return;
  if (m_picture) {
    m_picture->set_can_shrink(true);
    gtk_picture_set_content_fit(m_picture->gobj(), static_cast<GtkContentFit>(fit));
  }
  m_resize->set_state(parameter);
}

void ImageViewer::handle_context_menu(int, double x, double y) {
  if (!m_picture || !m_popover) return;
  // The fit can also be changed through get_picture(), so the menu's mark is taken from the
  // picture each time.
  m_resize->set_state(Glib::Variant<int>::create(static_cast<int>(gtk_picture_get_content_fit(m_picture->gobj()))));
  m_popover->set_pointing_to(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 0, 0));
  m_popover->popup();
}

// With nothing bound it completes without a change, and a non-null value of another kind completes
// with an error. The lambda holds the value, so the file's bytes go to the one that was bound when
// the import began.
void ImageViewer::import_async(const std::string& filename, AsyncCallback<void> callback) {
  auto value = bound_value();
  if (!value) return complete_later(callback);
  if (!value->get_is_null() && !dynamic_cast<model::data::ValueBinary*>(value.get()))
    return complete_later(callback, unsupported(*value));
  import_bytes(
      filename,
      [this, value](std::string bytes) {
        if (auto* binary = dynamic_cast<model::data::ValueBinary*>(value.get())) {
          binary->set_bytes(std::move(bytes));
        } else {
          // A NULL cell of a binary column becomes a binary value.
          auto type = value->get_data_type();
          if (!model::data::is_binary_type(type)) type = model::data::DataType::LARGE_BINARY;
          // replace_bound_value acts on what is bound now; if another value was bound while the
          // file was read, nothing is replaced and the result is false.
          if (bound_value() != value) return false;
          replace_bound_value(model::data::ValueBinary::create(std::move(bytes), type));
        }
        return true;
      },
      std::move(callback));
}

}  // namespace orvandel::interface::datagrid
