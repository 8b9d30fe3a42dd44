/*
 * Puts nodes, text and pictures on the display's clipboard and pastes them back into a canvas. A
 * copy writes its content to the clipboard and keeps it in one process-wide state, which the
 * last_* getters read. A paste picks one kind of content from the formats on offer, starts an
 * asynchronous read and returns; the callback then hands the result to the canvas, found again
 * through a weak reference. Pictures from other programs take a longer path, with bounded chunked
 * reads and decoding on a worker.
 */
#include "interface/model/model_clipboard.hpp"

#include <memory>

#include <gdk/gdk.h>
#include <gdkmm/clipboard.h>
#include <glibmm/i18n.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/image_cache.hpp"
#include "interface/helpers/signal_guard.hpp"
#include "interface/helpers/weak_object.hpp"
#include "interface/model/canvas.hpp"
#include "marnel/core/c_handle.hpp"
#include "marnel/core/regular_file.hpp"
#include "vossa/foundation/async.hpp"

namespace orvandel::interface::model {

namespace {
// Each kind of copy replaces only its own field: after a text copy, `nodes` still holds the
// earlier nodes although the clipboard no longer offers them.
struct State {
  std::string text;
  Glib::RefPtr<Gdk::Pixbuf> image;
  helpers::WeakObject<Gtk::Widget> canvas;
  NodeList nodes;
};

State& state() {
  // Allocated once and never deleted, so the held nodes and picture are not released by static
  // destruction at exit.
  static State* instance = new State();
  return *instance;
}

// The boxed type's copy function: the new list has its own storage but holds the same node
// pointers, so the nodes themselves are not cloned.
gpointer copy_list(gpointer list) { return new NodeList(*static_cast<NodeList*>(list)); }
void free_list(gpointer list) { delete static_cast<NodeList*>(list); }

// A reference to the canvas that does not own it, for a weak reference to be made from.
Glib::RefPtr<Gtk::Widget> widget_ref(Canvas& canvas) {
  return Glib::RefPtr<Gtk::Widget>(&canvas, [](Gtk::Widget*) {});
}

// The canvas again once the read completes, if it is still there.
Canvas* alive(const helpers::WeakObject<Gtk::Widget>& weak, Glib::RefPtr<Gtk::Widget>& hold) {
  // `hold` belongs to the caller and must stay in scope for as long as the returned raw pointer is
  // used.
  hold = weak.get();
  return hold ? dynamic_cast<Canvas*>(hold.get()) : nullptr;
}

// Takes over `error` and frees it, so callers must not touch it afterwards. A null error is
// accepted and logs an empty message.
void warn(GError* error) {
  g_warning("Read clipboard fail: %s", error ? error->message : "");
  g_clear_error(&error);
}
}  // namespace

GType ModelClipboard::node_list_type() {
  // The type name can be registered only once per process; the static local does this on the first
  // call and later calls reuse the number.
  static GType type = g_boxed_type_register_static("OrvandelInterfaceModelNodeList", copy_list, free_list);
  return type;
}

// The reference is to the stored text itself, so the next copy_text changes what it shows.
const std::string& ModelClipboard::last_text() { return state().text; }

const NodeList& ModelClipboard::last_nodes() { return state().nodes; }

void ModelClipboard::copy_nodes(Canvas& canvas) {
  State& s = state();
  s.canvas = helpers::WeakObject<Gtk::Widget>(widget_ref(canvas));
  s.nodes = canvas.get_node_focused();
  GValue value = G_VALUE_INIT;
  g_value_init(&value, node_list_type());
  // Setting the boxed value runs copy_list, and the provider copies the value in turn. That is why
  // the value can be unset before the provider goes on the clipboard, and why later changes to
  // `s.nodes` do not alter what was copied.
  g_value_set_boxed(&value, &s.nodes);
  GdkContentProvider* provider = gdk_content_provider_new_for_value(&value);
  g_value_unset(&value);
  gdk_clipboard_set_content(canvas.get_clipboard()->gobj(), provider);
  // The clipboard holds its own reference to the provider; this drops the one from its creation.
  g_object_unref(provider);
}

void ModelClipboard::copy_text(Canvas& canvas, const std::string& text) {
  state().text = text;
  canvas.get_clipboard()->set_text(text);
}

void ModelClipboard::copy_image(Canvas& canvas, const Glib::RefPtr<Gdk::Pixbuf>& image) {
  // Comes before the state is touched, so a null image leaves both the last picture and the
  // clipboard as they were.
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
// The picture type another program offers, PNG first; null for none.
const char* image_type(GdkContentFormats* formats) {
  if (gdk_content_formats_contain_mime_type(formats, "image/png")) return "image/png";
  gsize count = 0;
  const char* const* types = gdk_content_formats_get_mime_types(formats, &count);
  // The first match in the offered order wins: "text/html", "image/jpeg", "image/bmp" gives
  // "image/jpeg". The string is not the caller's to free.
  for (gsize i = 0; i < count; ++i)
    if (g_str_has_prefix(types[i], "image/")) return types[i];
  return nullptr;
}
bool offers_text(GdkContentFormats* formats) {
  return gdk_content_formats_contain_gtype(formats, G_TYPE_STRING) ||
         gdk_content_formats_contain_mime_type(formats, "text/plain;charset=utf-8") ||
         gdk_content_formats_contain_mime_type(formats, "text/plain");
}
}  // namespace

bool ModelClipboard::node_pasteable(Canvas& canvas) {
  // Looks only at the announced formats and reads no data, so a paste can still fail after this
  // returned true.
  GdkContentFormats* formats = gdk_clipboard_get_formats(canvas.get_clipboard()->gobj());
  return gdk_content_formats_contain_gtype(formats, node_list_type()) || offers_image(formats) || offers_text(formats);
}

namespace {
// What a paste needs once its read completes. It travels as a raw pointer through the callback
// data; each callback puts it in a unique_ptr first, so every early return frees it.
struct Request {
  helpers::WeakObject<Gtk::Widget> canvas;
  int flag;
};

// A picture another program offers, read as its bytes (at most a file's bound) and decoded on a
// worker, which refuses it as soon as its size shows too many pixels: the toolkit's own read would
// make every pixel of it first, on the main loop.
struct ImageRead {
  // One object goes through start, next and decode in turn, owned by a single step at a time;
  // leaving the chain anywhere releases the request, the stream and the bytes together.
  std::unique_ptr<Request> request;
  ::orvandel::model::core::GObjectPtr<GInputStream> stream;
  std::string bytes;

  static void start(GdkClipboard* clipboard, const char* type, Request* request) {
    auto* read = new ImageRead{std::unique_ptr<Request>(request), {}, {}};
    // A null-terminated list with a single type, so the stream can only carry the type chosen by
    // the caller.
    const char* types[] = {type, nullptr};
    gdk_clipboard_read_async(clipboard, types, G_PRIORITY_DEFAULT, nullptr,
                             helpers::SignalGuard::callback([](GObject* source, GAsyncResult* result, gpointer data) {
                               std::unique_ptr<ImageRead> read(static_cast<ImageRead*>(data));
                               GError* error = nullptr;
                               read->stream = ::orvandel::model::core::GObjectPtr<GInputStream>::adopt(
                                   gdk_clipboard_read_finish(GDK_CLIPBOARD(source), result, nullptr, &error));
                               if (!read->stream) return warn(error);
                               next(std::move(read));
                             }),
                             read);
  }

  static void next(std::unique_ptr<ImageRead> read) {
    // Fetched before read.release() below, because the order in which call arguments are evaluated
    // is not fixed. The stream stays alive through the released object, which the callback takes
    // back.
    GInputStream* stream = read->stream.get();
    g_input_stream_read_bytes_async(
        stream, 64 * 1024, G_PRIORITY_DEFAULT, nullptr,
        helpers::SignalGuard::callback([](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<ImageRead> read(static_cast<ImageRead*>(data));
          GError* error = nullptr;
          GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
          if (!chunk) return warn(error);
          gsize size = 0;
          const auto* data_read = static_cast<const char*>(g_bytes_get_data(chunk, &size));
          // Checked before appending, so `bytes` never grows past the bound; the chunk is released
          // on either outcome.
          const bool fits = read->bytes.size() + size <= ::orvandel::model::core::RegularFile::LARGEST_FILE;
          if (fits) read->bytes.append(data_read, size);
          g_bytes_unref(chunk);
          if (!fits) return refused(*read, _("The picture on the clipboard is larger than a file the program reads"));
          // An empty chunk marks the end of the stream, while a short one does not. A picture of
          // 150000 bytes may come as 65536, 65536 and 18928 bytes, and then an empty chunk starts
          // the decoding.
          if (size == 0) return decode(std::move(read));
          next(std::move(read));
        }),
        read.release());
  }

  static void decode(std::unique_ptr<ImageRead> read) {
    using Decoded = ::orvandel::model::core::GObjectPtr<GdkPixbuf>;
    // Shared because both closures need it: the worker reads the bytes, and the completion needs
    // the request.
    auto held = std::shared_ptr<ImageRead>(std::move(read));
    vossa::foundation::run_async<Decoded>(
        [held] {
          auto loader = helpers::ImageCache::decode_bytes(held->bytes, _("The picture on the clipboard"));
          // The loader owns the pixbuf it returns and goes away with this closure, so the result
          // needs a reference of its own.
          return Decoded::share(gdk_pixbuf_loader_get_pixbuf(loader.get()));
        },
        [held](const std::shared_ptr<vossa::foundation::AsyncResult<Decoded>>& result) {
          Glib::RefPtr<Gdk::Pixbuf> picture;
          try {
            // A decoding error from the worker surfaces in get(), hence the try. release() gives
            // up the reference and wrap() takes it over, so the count stays balanced.
            picture = Glib::wrap(result->get().release());
          } catch (const Glib::Error& error) {
            return refused(*held, error.what());
          }
          Glib::RefPtr<Gtk::Widget> hold;
          if (Canvas* target = alive(held->request->canvas, hold)) target->paste_image(picture, held->request->flag);
        },
        G_PRIORITY_DEFAULT);
  }

  // The reason is logged in any case; the dialog needs a living canvas as its parent and is
  // skipped without one.
  static void refused(const ImageRead& read, const std::string& why) {
    g_warning("Read clipboard fail: %s", why.c_str());
    Glib::RefPtr<Gtk::Widget> hold;
    if (Canvas* target = alive(read.request->canvas, hold))
      dialogs::MessageBox::warning(*target, _("The picture is not pasted"), why);
  }
};
}  // namespace

void ModelClipboard::paste(Canvas& canvas, int flag) {
  GdkClipboard* clipboard = canvas.get_clipboard()->gobj();
  GdkContentFormats* formats = gdk_clipboard_get_formats(clipboard);
  // From here each branch must pass the request on to a callback or, as the last one does, delete
  // it.
  auto* request = new Request{helpers::WeakObject<Gtk::Widget>(widget_ref(canvas)), flag};
  // The order of the tests sets the preference: content offered as both nodes and text is pasted
  // as nodes.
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
          // The list still belongs to the clipboard's value and must not be freed here. The type
          // is checked before the cast, and a mismatch pastes nothing.
          auto* nodes =
              G_VALUE_HOLDS(value, node_list_type()) ? static_cast<NodeList*>(g_value_get_boxed(value)) : nullptr;
          if (target && nodes) target->paste_nodes(*nodes, request->flag);
        }),
        request);
  } else if (const char* type = gdk_clipboard_is_local(clipboard) ? nullptr : image_type(formats)) {
    ImageRead::start(clipboard, type, request);
  } else if (offers_image(formats)) {
    gdk_clipboard_read_texture_async(
        clipboard, nullptr, helpers::SignalGuard::callback([](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Request> request(static_cast<Request*>(data));
          GError* error = nullptr;
          GdkTexture* texture = gdk_clipboard_read_texture_finish(GDK_CLIPBOARD(source), result, &error);
          if (!texture) return warn(error);
          Glib::RefPtr<Gtk::Widget> hold;
          Canvas* target = alive(request->canvas, hold);
          // The pixbuf is a new object, so the texture can go at once. wrap() takes over the
          // pixbuf's reference; when the canvas is gone, it has to be dropped by hand.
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
          // The finished read hands over the string, so it is freed whether or not a canvas was
          // left to take it.
          g_free(text);
        }),
        request);
  } else {
    delete request;
  }
}

}  // namespace orvandel::interface::model
