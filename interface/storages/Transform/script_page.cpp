#include "interface/storages/Transform/script_page.hpp"

#include <utility>

#include <glib/gstdio.h>
#include <glibmm/i18n.h>
#include <glibmm/miscutils.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/storages/Transform/output_page.hpp"
#include "interface/storages/Transform/transform_assistant.hpp"
#include "vossa/foundation/async.hpp"
#include "vossa/transform/deploy_script.hpp"
#include "vossa/transform/isynchronize.hpp"
#include "vossa/transform/userdata_synchronizer.hpp"
#include "vossa/transform/work_folder.hpp"

namespace orvandel::interface::storages::transform {

namespace {

// What the page shows of a script, and whether that is all of it.
struct Shown {
  std::string text;
  bool whole = true;
};

// The script a data synchronisation writes to a file when asked for it whole.
std::string script_path() {
  const std::string folder = vossa::transform::WorkFolder::get();
  if (folder.empty() || g_mkdir_with_parents(folder.c_str(), 0700) != 0)
    throw Glib::Error(G_FILE_ERROR, G_FILE_ERROR_NOENT, _("There is no cache folder to write the script to."));
  return vossa::transform::WorkFolder::script_path();
}

}  // namespace

ScriptPage::ScriptPage(TransformAssistant& wizard)
    : ScriptPage(wizard, helpers::create_builder("/app/gtk/Storages/Transform/script.ui")) {}

ScriptPage::ScriptPage(TransformAssistant& wizard, const Glib::RefPtr<Gtk::Builder>& builder)
    : BasePage(wizard),
      editor(*Gtk::make_managed<editor::CodeView>()),
      button_write(helpers::get_widget<Gtk::Button>(builder, "button_write")),
      m_transform(wizard) {
  m_title = _("Deployment script");
  append(helpers::get_widget<Gtk::Widget>(builder, "root"));
  if (auto setting = helpers::ServiceHelper::setting()) editor.initialize(setting, nullptr, true);
  editor.set_language("sql");
  editor.set_hexpand(true);
  editor.set_vexpand(true);
  helpers::get_widget<Gtk::Box>(builder, "editor_box").append(editor);
  button_write.signal_clicked().connect([this] { write_script(); });
  helpers::get_widget<Gtk::Button>(builder, "button_save").signal_clicked().connect([this] { m_transform.save(); });
  helpers::get_widget<Gtk::Button>(builder, "button_save_as").signal_clicked().connect([this] {
    m_transform.save_prompt();
  });
  // Before the first showing nothing may have been compared yet: that showing generates.
  wizard.signal_changed().connect([this] {
    if (get_is_initialized()) generate();
  });
}

ScriptPage::~ScriptPage() { vossa::transform::WorkFolder::remove_script(m_script_file); }

void ScriptPage::initialize() { generate(); }

void ScriptPage::generate() {
  auto engine = std::dynamic_pointer_cast<vossa::transform::ISynchronize>(m_transform.get_transformer());
  if (!engine) return;
  // One generation at a time: the engine reloads both schemas for it. A request meanwhile asks for
  // another once this one is back, since its choices may have changed.
  if (m_generating) {
    m_again = true;
    return;
  }
  m_generating = true;
  m_again = false;
  // The script of earlier choices is not kept: each generation would leave another.
  vossa::transform::WorkFolder::remove_script(std::exchange(m_script_file, {}));
  if (m_state == PageState::ORIGINAL) m_state = PageState::INITIALIZED;
  begin_busy(_("Generating the script..."));
  auto holds = m_transform.keep_connections();
  vossa::foundation::run_async<Shown>(
      [engine, holds] {
        // A data synchronisation's script grows with the rows: only what the page shows is
        // generated, and the rest when the user asks for it.
        if (auto data = std::dynamic_pointer_cast<vossa::transform::UserdataSynchronizer>(engine)) {
          auto head = vossa::transform::DeployScript::head_of([&data](const auto& each) { data->generate_to(each); },
                                                              SHOWN_BYTES);
          return Shown{std::move(head.text), head.complete};
        }
        return Shown{vossa::transform::DeployScript::text(engine->generate()), true};
      },
      [this](const std::shared_ptr<vossa::foundation::AsyncResult<Shown>>& result) {
        end_busy();
        m_generating = false;
        if (m_again) {
          generate();
          return;
        }
        std::string failure;
        try {
          auto shown = result->get();
          m_script_file.clear();
          m_head = shown.whole ? std::string() : std::move(shown.text);
          m_note = shown.whole ? std::string() : _("-- The script goes on: Write script writes it whole to a file.\n");
          button_write.set_visible(!shown.whole);
          show_text(shown.whole ? shown.text : m_head + m_note);
          m_state = PageState::COMPLETED;
          // The structure is read anew for every script: the output page may run this one.
          if (m_transform.get_mode() == TransformMode::SynchronizeStructure && m_transform.output_page)
            m_transform.output_page->renew();
          return;
        } catch (const Glib::Error& error) {
          failure = error.what();
        } catch (const std::exception& error) {
          failure = error.what();
        }
        // Not completed: the next showing tries again.
        if (m_state != PageState::COMPLETED) m_state = PageState::ORIGINAL;
        dialogs::MessageBox::error(*this, failure, "");
      },
      G_PRIORITY_DEFAULT_IDLE, get_cancellable());
}

void ScriptPage::show_text(const std::string& text) {
  // Highlighting a script of many thousand statements holds the window for minutes: past a size it
  // is shown as plain text.
  editor.set_language(text.size() > PLAIN_BYTES ? "" : "sql");
  editor.set_text(text);
}

// Only the note after the head changes, and within its line: set again whole, or edited across a
// line end, the text view drops what it laid out of every line and lays out the head's
// megabyte-long INSERT lines anew, which holds the window for seconds. A head the user edited is
// shown afresh.
void ScriptPage::show_note(const std::string& note) {
  const std::string shown = m_head + m_note;
  const auto ends_line = [](const std::string& text) { return !text.empty() && text.back() == '\n'; };
  if (!ends_line(m_note) || !ends_line(note) ||
      (shown.size() > PLAIN_BYTES) != (m_head.size() + note.size() > PLAIN_BYTES) || editor.get_text() != shown) {
    m_note = note;
    show_text(m_head + note);
    return;
  }
  auto* buffer = GTK_TEXT_BUFFER(editor.buffer);
  GtkTextIter from, end;
  gtk_text_buffer_get_iter_at_offset(buffer, &from, static_cast<int>(g_utf8_strlen(m_head.data(), m_head.size())));
  gtk_text_buffer_get_end_iter(buffer, &end);
  gtk_text_iter_backward_char(&end);
  gchar* valid = g_utf8_make_valid(note.data(), static_cast<gssize>(note.size() - 1));
  gtk_text_buffer_begin_user_action(buffer);
  gtk_text_buffer_delete(buffer, &from, &end);
  gtk_text_buffer_insert(buffer, &from, valid, -1);
  gtk_text_buffer_end_user_action(buffer);
  g_free(valid);
  m_note = note;
}

void ScriptPage::write_script() {
  auto engine = std::dynamic_pointer_cast<vossa::transform::UserdataSynchronizer>(m_transform.get_transformer());
  if (!engine || m_generating || m_head.empty()) return;
  m_generating = true;
  begin_busy(_("Writing the script..."));
  auto holds = m_transform.keep_connections();
  using Written = std::pair<std::string, vossa::transform::DeployScript::Written>;
  vossa::foundation::run_async<Written>(
      [engine, holds] {
        std::string path = script_path();
        auto written = vossa::transform::DeployScript::write(
            path, [&engine](const auto& each) { engine->generate_to(each); }, 0);
        return Written{std::move(path), written};
      },
      [this](const std::shared_ptr<vossa::foundation::AsyncResult<Written>>& result) {
        end_busy();
        m_generating = false;
        std::string failure;
        try {
          const auto written = result->get();
          m_script_file = written.first;
          button_write.set_visible(false);
          show_note(Glib::ustring::compose(_("-- The script goes on: %1 statements, %2 bytes in all, are in %3\n"),
                                           written.second.statements, written.second.bytes, m_script_file)
                        .raw());
          if (m_again) generate();
          return;
        } catch (const std::exception& error) {  // Glib::Error too
          failure = error.what();
        }
        if (m_again) generate();
        dialogs::MessageBox::error(*this, failure, "");
      },
      G_PRIORITY_DEFAULT_IDLE, get_cancellable());
}

}  // namespace orvandel::interface::storages::transform
