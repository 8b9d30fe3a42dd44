#pragma once

#include <vector>

#include "interface/setting/preferences_section.hpp"
#include "marnel/core/c_handle.hpp"

typedef struct _GtkSourceBuffer GtkSourceBuffer;
typedef struct _GtkSourceStyleSchemePreview GtkSourceStyleSchemePreview;

namespace orvandel::interface::setting {

// The "editor" page of the preferences: a sample script that follows the editor options, a
// carousel of the style schemes to choose from, and the editor's features.
class EditorSection : public PreferencesSection {
public:
  EditorSection();

  // Previews of every scheme are costly: they are made shortly after the page is first shown.
  void on_first_shown() override;
  // Fills the style scheme carousel (once).
  void build_style_schema_group();
  void scheme_preview_activated_handler(GtkSourceStyleSchemePreview* preview);
  GtkWidget* get_style_carousel() const { return m_carousel; }
  // The sample script above the carousel, which follows the editor options.
  GtkSourceBuffer* get_demo_buffer() const { return m_demo_buffer; }
  const std::vector<GtkSourceStyleSchemePreview*>& get_scheme_previews() const { return m_previews; }

protected:
  void bind(UserSetting& settings) override;

private:
  void apply_editor_to_demo();

  UserSetting* m_settings = nullptr;
  GtkWidget* m_carousel = nullptr;
  GtkWidget* m_demo_view = nullptr;
  GtkSourceBuffer* m_demo_buffer = nullptr;
  std::vector<GtkSourceStyleSchemePreview*> m_previews;
  bool m_schemes_built = false;
  orvandel::model::core::ScopedConnection m_editor_changed;
  orvandel::model::core::ScopedConnection m_build_later;
};

}  // namespace orvandel::interface::setting
