/*
 * Fills the editor page of the preferences and keeps its sample script in step with the editor
 * options. bind stores the settings and the demo widgets, loads the sample, then ties the rows to
 * EditorSetting properties by key. The scheme previews come later: on_first_shown starts a timer
 * that calls build_style_schema_group. Activating a preview writes its scheme id to the settings
 * and reports the change to the host, while the changed signal of the settings refreshes the
 * sample.
 */
#include "interface/setting/editor_section.hpp"

#include <adwaita.h>
#include <gtksourceview/gtksource.h>

#include <glibmm/i18n.h>
#include <glibmm/main.h>

#include "interface/helpers/signal_guard.hpp"
#include "interface/setting/editor_setting.hpp"
#include "interface/setting/user_setting.hpp"

namespace orvandel::interface::setting {

namespace {

// g_strstrip trims in place and returns the pointer it was given, so the handle holds the
// duplicate itself. The text is copied into the returned string before the handle goes out of
// scope. For example, " Adwaita " becomes "Adwaita".
std::string stripped(const std::string& text) {
  model::core::CharsHandle copy(g_strstrip(g_strdup(text.c_str())));
  return copy.get();
}

}  // namespace

EditorSection::EditorSection() : PreferencesSection("/app/gtk/Dialogs/Preferences/editor.ui") {}

void EditorSection::bind(UserSetting& settings) {
  // The settings, the demo view and its buffer must be set before the first apply_editor_to_demo,
  // which uses all three.
  m_settings = &settings;
  m_demo_view = widget("demo_view");
  m_demo_buffer = GTK_SOURCE_BUFFER(gtk_text_view_get_buffer(GTK_TEXT_VIEW(m_demo_view)));
  // Without an SQL definition the lookup gives null and the sample stays without a language.
  if (auto* sql = gtk_source_language_manager_get_language(gtk_source_language_manager_get_default(), "sql"))
    gtk_source_buffer_set_language(m_demo_buffer, sql);
  // Each translated sentence follows its own "-- ", so it stays an SQL comment as long as the
  // translation has no line break.
  const std::string sample = std::string("-- ") + _("Preview of the chosen style scheme") + "\n-- " +
                             _("Choose a scheme below to apply it to every editor") +
                             "\nSELECT id, name, email, role, created_at, updated_at FROM users LIMIT 1000 OFFSET 0;\n"
                             "CREATE ROLE 'reporting';\nGRANT SELECT ON shop.* TO 'reporting';\n";
  gtk_text_buffer_set_text(GTK_TEXT_BUFFER(m_demo_buffer), sample.c_str(), -1);
  // The sample follows the editor options as every editor does.
  apply_editor_to_demo();
  m_editor_changed = settings.get_editor()->signal_changed().connect([this] { apply_editor_to_demo(); });
  m_carousel = widget("carousel_source_scheme");

  auto& editor = *settings.get_editor();
  bind_font("btn_font_editor", editor, "font-with-size");
  bind_switch("switch_editor_tabs_instead", editor, "insert-tab-as-spaces");
  bind_spin("spin_editor_tab_width", editor, "tab-width");
  bind_switch("switch_editor_indent_auto", editor, "auto-indent");
  bind_spin("spin_editor_indent_width", editor, "indent-width");
  // The second text of each pair must match a key registered in EditorSetting::class_info.
  const std::pair<const char*, const char*> switches[] = {
      {"switch_editor_line_number", "display-line-numbers"},
      {"switch_editor_highlight_current", "highlight-current-line"},
      {"switch_editor_highlight_bracket", "highlight-matching-brackets"},
      {"switch_editor_line_wrap", "text-wrap"},
      {"switch_editor_completion", "autocompletion"},
      {"switch_editor_folding", "code-fold"},
      {"switch_editor_highlight_syntax", "highlight-syntax"},
      {"switch_editor_overview_map", "overview-map"}};
  for (const auto& [id, property] : switches) bind_switch(id, editor, property);
}

void EditorSection::on_first_shown() {
  if (m_schemes_built) return;
  // The half second lets the page appear before the previews are built. Returning false ends the
  // timer after one run.
  m_build_later = Glib::signal_timeout().connect(
      [this] {
        build_style_schema_group();
        return false;
      },
      500);
}

// Reads the options afresh on each call, so one handler serves a change to any of them.
void EditorSection::apply_editor_to_demo() {
  if (!m_demo_view) return;
  auto& editor = *m_settings->get_editor();
  const std::string current = stripped(editor.get_style_scheme());
  // An unknown scheme id gives null, and the buffer then keeps the scheme it has.
  if (auto* scheme =
          gtk_source_style_scheme_manager_get_scheme(gtk_source_style_scheme_manager_get_default(), current.c_str()))
    gtk_source_buffer_set_style_scheme(m_demo_buffer, scheme);
  gtk_source_buffer_set_highlight_syntax(m_demo_buffer, editor.get_highlight_syntax());
  auto* view = GTK_SOURCE_VIEW(m_demo_view);
  gtk_source_view_set_show_line_numbers(view, editor.get_display_line_numbers());
  gtk_source_view_set_highlight_current_line(view, editor.get_highlight_current_line());
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), editor.get_text_wrap() ? GTK_WRAP_WORD_CHAR : GTK_WRAP_NONE);
}

void EditorSection::build_style_schema_group() {
  if (m_schemes_built || !m_carousel) return;
  // Set before the work starts, so a second call adds no duplicate previews. A call made before
  // bind finds no carousel and leaves the flag clear, so a later call can still build.
  m_schemes_built = true;
  const std::string current = stripped(m_settings->get_editor()->get_style_scheme());
  auto* manager = gtk_source_style_scheme_manager_get_default();
  GtkWidget* chosen = nullptr;
  // The id list ends with a null pointer, and the loop also accepts a null list.
  for (const gchar* const* id = gtk_source_style_scheme_manager_get_scheme_ids(manager); id && *id; ++id) {
    GtkSourceStyleScheme* scheme = gtk_source_style_scheme_manager_get_scheme(manager, *id);
    if (!scheme) continue;
    GtkWidget* item = gtk_box_new(GTK_ORIENTATION_VERTICAL, 5);
    GtkWidget* preview = gtk_source_style_scheme_preview_new(scheme);
    GtkWidget* label = gtk_label_new(gtk_source_style_scheme_get_name(scheme));
    gtk_label_set_xalign(GTK_LABEL(label), 0.5);
    gtk_box_append(GTK_BOX(item), preview);
    gtk_box_append(GTK_BOX(item), label);
    helpers::SignalGuard::connect(
        preview, "activate",
        [](GtkSourceStyleSchemePreview* sender, gpointer self) {
          static_cast<EditorSection*>(self)->scheme_preview_activated_handler(sender);
        },
        this);
    adw_carousel_append(ADW_CAROUSEL(m_carousel), item);
    // These are plain pointers: the carousel holds the item box, and the box holds the preview.
    m_previews.push_back(GTK_SOURCE_STYLE_SCHEME_PREVIEW(preview));
    // If no id matches the stored one, chosen stays null, no preview is marked and no scroll is
    // asked for.
    if (current == *id) {
      gtk_source_style_scheme_preview_set_selected(GTK_SOURCE_STYLE_SCHEME_PREVIEW(preview), TRUE);
      chosen = item;
    }
  }
  if (!chosen) return;
  // The carousel learns where its pages lie when it lays them out: a scroll asked for before that
  // (the page not shown yet, a busy machine) stopped at the first page.
  gtk_widget_add_tick_callback(
      m_carousel, helpers::SignalGuard::callback([](GtkWidget* carousel, GdkFrameClock*, gpointer item) -> gboolean {
        // A width of 0 means the item has no layout yet, so the callback runs again on the next
        // frame. After the scroll it removes itself.
        if (gtk_widget_get_width(GTK_WIDGET(item)) <= 0) return G_SOURCE_CONTINUE;
        adw_carousel_scroll_to(ADW_CAROUSEL(carousel), GTK_WIDGET(item), TRUE);
        return G_SOURCE_REMOVE;
      }),
      chosen, nullptr);
}

void EditorSection::scheme_preview_activated_handler(GtkSourceStyleSchemePreview* preview) {
  // Clearing all previews first leaves exactly one selected, even when the selected one is
  // activated again.
  for (auto* each : m_previews) gtk_source_style_scheme_preview_set_selected(each, FALSE);
  gtk_source_style_scheme_preview_set_selected(preview, TRUE);
  GtkSourceStyleScheme* scheme = gtk_source_style_scheme_preview_get_scheme(preview);
  m_settings->get_editor()->set_style_scheme(gtk_source_style_scheme_get_id(scheme));
  // Counts as a change and makes every editor take the scheme.
  host().row_changed("EDITOR_STYLE_SCHEME", false);
}

}  // namespace orvandel::interface::setting
