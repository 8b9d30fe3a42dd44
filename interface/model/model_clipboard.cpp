#include "interface/model/model_clipboard.hpp"

#include <gdk/gdk.h>
#include <gdkmm/clipboard.h>

#include "interface/helpers/signal_guard.hpp"
#include "interface/helpers/weak_object.hpp"
#include "interface/model/canvas.hpp"

namespace orvandel::interface::model {

namespace {
struct State {
  std::string text;
  Glib::RefPtr<Gdk::Pixbuf> image;
  helpers::WeakObject<Gtk::Widget> canvas;
  NodeList nodes;
};

State& state() {
  static State* instance = new State();
  return *instance;
}

gpointer copy_list(gpointer list) { return new NodeList(*static_cast<NodeList*>(list)); }
void free_list(gpointer list) { delete static_cast<NodeList*>(list); }

// A reference to the canvas that does not own it, for a weak reference to be made from.
Glib::RefPtr<Gtk::Widget> widget_ref(Canvas& canvas) {
  return Glib::RefPtr<Gtk::Widget>(&canvas, [](Gtk::Widget*) {});
}

// The canvas again once the read completes, if it is still there.
Canvas* alive(const helpers::WeakObject<Gtk::Widget>& weak, Glib::RefPtr<Gtk::Widget>& hold) {
  hold = weak.get();
  return hold ? dynamic_cast<Canvas*>(hold.get()) : nullptr;
}

void warn(GError* error) {
  g_warning("Read clipboard fail: %s", error ? error->message : "");
  g_clear_error(&error);
}
}  // namespace

GType ModelClipboard::node_list_type() {
  static GType type = g_boxed_type_register_static("OrvandelInterfaceModelNodeList", copy_list, free_list);
  return type;
}

const std::string& ModelClipboard::last_text() { return state().text; }

const NodeList& ModelClipboard::last_nodes() { return state().nodes; }

void ModelClipboard::copy_nodes(Canvas& canvas) {
  State& s = state();
  s.canvas = helpers::WeakObject<Gtk::Widget>(widget_ref(canvas));
  s.nodes = canvas.get_node_focused();
  GValue value = G_VALUE_INIT;
  g_value_init(&value, node_list_type());
  g_value_set_boxed(&value, &s.nodes);
  GdkContentProvider* provider = gdk_content_provider_new_for_value(&value);
  g_value_unset(&value);
  gdk_clipboard_set_content(canvas.get_clipboard()->gobj(), provider);
  g_object_unref(provider);
}

void ModelClipboard::copy_text(Canvas& canvas, const std::string& text) {
  state().text = text;
  canvas.get_clipboard()->set_text(text);
}

void ModelClipboard::copy_image(Canvas& canvas, const Glib::RefPtr<Gdk::Pixbuf>& image) {
  g_return_if_fail(image);
  state().image = image;
  GValue value = G_VALUE_INIT;
  g_value_init(&value, GDK_TYPE_PIXBUF);
  g_value_set_object(&value, image->gobj());
  GdkContentProvider* provider = gdk_content_provider_new_for_value(&value);
  g_value_unset(&value);
  gdk_clipboard_set_content(canvas.get_clipboard()->gobj(), provider);
  g_object_unref(provider);
}

namespace {
bool offers_image(GdkContentFormats* formats) {
  return gdk_content_formats_contain_gtype(formats, GDK_TYPE_TEXTURE) ||
         gdk_content_formats_contain_gtype(formats, GDK_TYPE_PIXBUF) ||
         gdk_content_formats_contain_mime_type(formats, "image/png");
}
bool offers_text(GdkContentFormats* formats) {
  return gdk_content_formats_contain_gtype(formats, G_TYPE_STRING) ||
         gdk_content_formats_contain_mime_type(formats, "text/plain;charset=utf-8") ||
         gdk_content_formats_contain_mime_type(formats, "text/plain");
}
}  // namespace

bool ModelClipboard::node_pasteable(Canvas& canvas) {
  GdkContentFormats* formats = gdk_clipboard_get_formats(canvas.get_clipboard()->gobj());
  return gdk_content_formats_contain_gtype(formats, node_list_type()) || offers_image(formats) || offers_text(formats);
}

void ModelClipboard::paste(Canvas& canvas, int flag) {
  GdkClipboard* clipboard = canvas.get_clipboard()->gobj();
  GdkContentFormats* formats = gdk_clipboard_get_formats(clipboard);
  struct Request {
    helpers::WeakObject<Gtk::Widget> canvas;
    int flag;
  };
  auto* request = new Request{helpers::WeakObject<Gtk::Widget>(widget_ref(canvas)), flag};
  if (gdk_content_formats_contain_gtype(formats, node_list_type())) {
    gdk_clipboard_read_value_async(
        clipboard, node_list_type(), G_PRIORITY_DEFAULT, nullptr,
        helpers::SignalGuard::callback([](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Request> request(static_cast<Request*>(data));
          GError* error = nullptr;
          const GValue* value = gdk_clipboard_read_value_finish(GDK_CLIPBOARD(source), result, &error);
          Glib::RefPtr<Gtk::Widget> hold;
          Canvas* target = alive(request->canvas, hold);
          if (!value) return warn(error);
          auto* nodes =
              G_VALUE_HOLDS(value, node_list_type()) ? static_cast<NodeList*>(g_value_get_boxed(value)) : nullptr;
          if (target && nodes) target->paste_nodes(*nodes, request->flag);
        }),
        request);
  } else if (offers_image(formats)) {
    gdk_clipboard_read_texture_async(
        clipboard, nullptr, helpers::SignalGuard::callback([](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Request> request(static_cast<Request*>(data));
          GError* error = nullptr;
          GdkTexture* texture = gdk_clipboard_read_texture_finish(GDK_CLIPBOARD(source), result, &error);
          if (!texture) return warn(error);
          Glib::RefPtr<Gtk::Widget> hold;
          Canvas* target = alive(request->canvas, hold);
          GdkPixbuf* pixbuf = gdk_pixbuf_get_from_texture(texture);
          g_object_unref(texture);
          if (target && pixbuf) target->paste_image(Glib::wrap(pixbuf), request->flag);
          else if (pixbuf) g_object_unref(pixbuf);
        }),
        request);
  } else if (offers_text(formats)) {
    gdk_clipboard_read_text_async(
        clipboard, nullptr, helpers::SignalGuard::callback([](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Request> request(static_cast<Request*>(data));
          GError* error = nullptr;
          char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, &error);
          if (!text) return warn(error);
          Glib::RefPtr<Gtk::Widget> hold;
          if (Canvas* target = alive(request->canvas, hold)) target->paste_text(text, request->flag);
          g_free(text);
        }),
        request);
  } else {
    delete request;
  }
}

}  // namespace orvandel::interface::model
