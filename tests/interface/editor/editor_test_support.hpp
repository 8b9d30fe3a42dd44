/*
 * Gives the editor tests a disposable folder, a way to fire key handlers without a real key event,
 * and blocking forms of the code view's asynchronous load and save. Both of those go through
 * wait_for, which lets the matching finish call run inside the callback and turns a thrown
 * Glib::Error into text, so a test just compares the result with an empty string. The offset
 * helpers count characters from the start of the buffer, not bytes.
 */
#pragma once

#include <memory>
#include <string>

#include <glib.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>

#include "interface/editor/code_view.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::tests::editor {

// A fresh folder under the temporary directory, removed with everything in it at the end.
class TempFolder {
public:
  TempFolder() {
    // GLib replaces the X's with a unique suffix, so tests running side by side get separate
    // folders. The returned string belongs to the caller, hence the copy and the g_free.
    gchar* made = g_dir_make_tmp("orvandel-editor-XXXXXX", nullptr);
    m_path = made;
    g_free(made);
  }
  ~TempFolder() {
    GFile* file = g_file_new_for_path(m_path.c_str());
    remove_tree(file);
    g_object_unref(file);
  }
  const std::string& path() const { return m_path; }
  std::string file(const std::string& name) const { return std::string(m_path) + "/" + name; }
  // `name` may hold slashes: the parent folders are created first, so "a/b.sql" works in an empty
  // folder. The length is passed explicitly, so bytes containing NUL are written whole.
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string path = file(name);
    gchar* dir = g_path_get_dirname(path.c_str());
    g_mkdir_with_parents(dir, 0755);
    g_free(dir);
    g_file_set_contents(path.c_str(), bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
    return path;
  }
  // Any failure to read gives "<missing>", not only an absent file. The string is built from the
  // length, so embedded NULs survive.
  static std::string read(const std::string& path) {
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return "<missing>";
    std::string result(contents, length);
    g_free(contents);
    return result;
  }

private:
  // Works depth first, because g_file_delete refuses a folder that still has entries. For a plain
  // file the enumeration fails and returns null, and only the delete at the end applies.
  static void remove_tree(GFile* file) {
    GFileEnumerator* children = g_file_enumerate_children(file, G_FILE_ATTRIBUTE_STANDARD_NAME,
                                                          G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr);
    if (children) {
      GFileInfo* info = nullptr;
      // Null means either the end or an error, and both end the loop. Each info and each child is
      // a reference of its own that has to be released here.
      while ((info = g_file_enumerator_next_file(children, nullptr, nullptr))) {
        GFile* child = g_file_get_child(file, g_file_info_get_name(info));
        remove_tree(child);
        g_object_unref(child);
        g_object_unref(info);
      }
      g_object_unref(children);
    }
    g_file_delete(file, nullptr, nullptr);
  }
  std::string m_path;
};

// Runs the first key controller of `widget` as a key press would; its answer (handled or not).
inline bool press_key(GtkWidget* widget, guint keyval, GdkModifierType state = GdkModifierType(0)) {
  GListModel* controllers = gtk_widget_observe_controllers(widget);
  gboolean handled = FALSE;
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    auto* controller = static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
    const bool key = GTK_IS_EVENT_CONTROLLER_KEY(controller);
    // The keycode is passed as 0, so a handler under test can only go by keyval and state.
    // `handled` keeps FALSE when the widget has no key controller.
    if (key) g_signal_emit_by_name(controller, "key-pressed", keyval, 0u, state, &handled);
    // g_list_model_get_item returns a new reference, so it is released before the break can leave
    // the loop.
    g_object_unref(controller);
    if (key) break;
  }
  g_object_unref(controllers);
  return handled;
}

// Loads or saves and waits for the outcome; the error's text, or "" on success.
template <class Start, class Finish> std::string wait_for(Start start, Finish finish) {
  std::string error;
  if (!await_callback(start, [&](const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result) {
        try {
          finish(result);
        } catch (const Glib::Error& e) {
          error = e.what();
          // An empty string means success to the callers, so an error without text must be given
          // one.
          if (error.empty()) error = "failed";
        }
      }))
    return "no answer within 30 s";
  return error;
}

inline std::string load(interface::editor::CodeView& view, const std::string& path) {
  return wait_for([&](auto callback) { view.load_async(path, callback); },
                  [&](const auto& result) { view.load_finish(result); });
}

inline std::string save(interface::editor::CodeView& view, const std::string& path) {
  return wait_for([&](auto callback) { view.save_async(path, callback); },
                  [&](const auto& result) { view.save_finish(result); });
}

// Offsets of the selection bounds, or {-1, -1} without one; and of the cursor.
inline std::pair<int, int> selection_offsets(GtkSourceBuffer* buffer) {
  // GTK returns the bounds in ascending order whichever way the selection was dragged, so first <=
  // second holds. -1 is no valid offset and cannot be mistaken for one.
  GtkTextIter start, end;
  if (!gtk_text_buffer_get_selection_bounds(GTK_TEXT_BUFFER(buffer), &start, &end)) return {-1, -1};
  return {gtk_text_iter_get_offset(&start), gtk_text_iter_get_offset(&end)};
}

inline int cursor_offset(GtkSourceBuffer* buffer) {
  GtkTextIter iter;
  // The insert mark is the moving end of a selection, so with one present this equals either its
  // first or its second bound.
  gtk_text_buffer_get_iter_at_mark(GTK_TEXT_BUFFER(buffer), &iter, gtk_text_buffer_get_insert(GTK_TEXT_BUFFER(buffer)));
  return gtk_text_iter_get_offset(&iter);
}

}  // namespace orvandel::tests::editor
