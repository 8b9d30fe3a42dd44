/*
 * Ties the controls of a settings page to options held in model objects, and keeps the list of
 * factories for added pages. build() loads the .ui file and calls the derived class's bind(),
 * which calls the bind_ methods. Each of these finds its control, shows the stored value and only
 * then connects a handler, so showing the value is not taken for an edit. From then on an edit
 * goes from the handler into the section object and afterwards to the host by name. Handlers share
 * nothing but the Binding made for each of them, which borrows host and section, so both must
 * outlive the controls.
 */
#include "interface/setting/preferences_section.hpp"

#include <cstdlib>

#include <adwaita.h>

#include <glibmm/i18n.h>
#include <gtkmm/window.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/signal_guard.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "marnel/core/object.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::setting {

using model::core::Object;
using model::core::PropertyValue;
using model::core::ValueKind;

namespace {

// A static inside the function is made on the first call, so a factory can be registered at any
// point of start-up, even from another static's constructor.
std::vector<PreferencesSection::Factory>& types() {
  static std::vector<PreferencesSection::Factory> list;
  return list;
}

// The value of a number row in the property's own kind.
PropertyValue number_value(ValueKind kind, double value) {
  // Casting to an integer cuts the fraction, so 2.9 is stored as 2. Converting a negative double
  // to an unsigned type is undefined in C++, so a negative value becomes 0 first: -3 for a UINT
  // gives 0.
  switch (kind) {
    case ValueKind::FLOAT:
    case ValueKind::DOUBLE: return PropertyValue::from_double(kind, value);
    case ValueKind::UCHAR:
    case ValueKind::UINT:
    case ValueKind::ULONG:
    case ValueKind::UINT64:
    case ValueKind::FLAGS: return PropertyValue::from_unsigned(kind, static_cast<std::uint64_t>(value < 0 ? 0 : value));
    default: return PropertyValue::from_signed(kind, static_cast<std::int64_t>(value));
  }
}

// A property the class does not have gives NONE instead of failing.
ValueKind kind_of(const Object& section, const std::string& property) {
  const auto* info = section.get_class_info().find_property(property);
  return info ? info->kind : ValueKind::NONE;
}

// What a signal handler of a bound control needs; freed with the handler.
struct Binding {
  // Borrowed, like `section`; free_binding deletes the Binding and leaves both alone.
  PreferencesHost* host;
  Object* section;
  std::string property;
  // Filled by bind_combo alone, and empty there too when positions serve as values.
  std::vector<int> values;
};

// Has the signature of a GClosureNotify, which is why it takes a closure it does not use.
void free_binding(gpointer data, GClosure*) { delete static_cast<Binding*>(data); }

// Call it after the property is written, so that the host finds the new value when it reacts.
void report(Binding* binding, GtkWidget* control, bool restart) {
  binding->host->row_changed(gtk_widget_get_name(control), restart);
}

// A control without a name of its own in the .ui file reports under its id.
GtkWidget* named(GtkWidget* control, const char* id) {
  // GTK answers with the type name when no name was set, for example "GtkSwitch" for a plain
  // switch. Equality therefore means the .ui file gave none.
  if (g_strcmp0(gtk_widget_get_name(control), G_OBJECT_TYPE_NAME(control)) == 0) gtk_widget_set_name(control, id);
  return control;
}

}  // namespace

PreferencesSection::PreferencesSection(std::string resource_path) : m_resource(std::move(resource_path)) {}

// Derived parts are already destroyed when this runs, so a derived destructor must not count on
// the cancellation having happened.
PreferencesSection::~PreferencesSection() { m_cancellable->cancel(); }

void PreferencesSection::add_type(Factory factory) { types().push_back(std::move(factory)); }

const std::vector<PreferencesSection::Factory>& PreferencesSection::get_types() { return types(); }

void PreferencesSection::clear_types() { types().clear(); }

// The order matters: object() reads m_builder, and the bind_ methods copy m_host into their
// Bindings, so both are set before bind() runs. Keeping m_builder also keeps its objects
// referenced while m_page and m_rows hold plain pointers to them.
void PreferencesSection::build(const std::shared_ptr<UserSetting>& settings, PreferencesHost& host) {
  m_host = &host;
  m_builder = helpers::create_builder(m_resource);
  m_page = ADW_PREFERENCES_PAGE(object("page"));
  bind(*settings);
}

GtkWidget* PreferencesSection::get_row(const std::string& id) const {
  auto found = m_rows.find(id);
  return found == m_rows.end() ? nullptr : found->second;
}

GObject* PreferencesSection::object(const char* id) const {
  // The builder keeps ownership, so callers get a borrowed pointer and must not unref it.
  GObject* found = gtk_builder_get_object(m_builder->gobj(), id);
  if (!found) throw helpers::MissingWidget(std::string("missing object '") + id + "' in " + m_resource);
  return found;
}

GtkWidget* PreferencesSection::widget(const char* id) const { return GTK_WIDGET(object(id)); }

std::string PreferencesSection::name_of(GtkWidget* control) { return gtk_widget_get_name(control); }

// Looks the kind up at each call, so a caller can pass a plain double without knowing how the
// option is declared.
void PreferencesSection::set_number(Object& section, const std::string& property, double value) {
  section.set_property(property, number_value(kind_of(section, property), value));
}

void PreferencesSection::report_picker_failure(const helpers::FilePicker::Answer& answer) const {
  // Only FAILED opens a message box; any other outcome is logged as a warning, so dismissing a
  // picker does not bring up an error.
  if (answer.outcome == helpers::FilePicker::Outcome::FAILED) {
    vossa::foundation::LoggingService::error(nullptr, "Failed to open the file: %s", answer.message.c_str());
    dialogs::MessageBox::error(m_host->get_window(), _("Failed to open the file"), answer.message);
  } else {
    vossa::foundation::LoggingService::warning(nullptr, "Failed to open the file: %s", answer.message.c_str());
  }
}

GtkWidget* PreferencesSection::bind_switch(const char* id, Object& section, const char* property) {
  GtkWidget* toggle = named(widget(id), id);
  gtk_switch_set_active(GTK_SWITCH(toggle), section.get_property(property).get_bool());
  helpers::SignalGuard::connect(
      toggle, "notify::active",
      [](GtkSwitch* sender, GParamSpec*, Binding* binding) {
        binding->section->set_property(binding->property, PropertyValue::from_bool(gtk_switch_get_active(sender)));
        report(binding, GTK_WIDGET(sender), false);
      },
      new Binding{m_host, &section, property, {}}, free_binding, GConnectFlags(0));
  keep(id, toggle);
  return toggle;
}

GtkWidget* PreferencesSection::bind_spin(const char* id, Object& section, const char* property) {
  GtkWidget* spin = named(widget(id), id);
  // The spin button clamps to the range of its adjustment. A stored value outside it shows as the
  // nearest limit, while the option keeps its own value until the row is edited.
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), section.get_property(property).get_double());
  helpers::SignalGuard::connect(
      spin, "value-changed",
      [](GtkSpinButton* sender, Binding* binding) {
        binding->section->set_property(binding->property, number_value(kind_of(*binding->section, binding->property),
                                                                       gtk_spin_button_get_value(sender)));
        // rfind with position 0 can match only at the start, so this is a prefix test: names
        // beginning with "USER_" ask for the restart notice.
        report(binding, GTK_WIDGET(sender), name_of(GTK_WIDGET(sender)).rfind("USER_", 0) == 0);
      },
      new Binding{m_host, &section, property, {}}, free_binding, GConnectFlags(0));
  keep(id, spin);
  return spin;
}

GtkWidget* PreferencesSection::bind_combo(const char* id, Object& section, const char* property,
                                          std::vector<int> values) {
  GtkWidget* row = named(widget(id), id);
  // A stored value with no item of its own shows the first item; opening changes nothing.
  const std::int64_t stored = section.get_property(property).get_int64();
  const guint items = g_list_model_get_n_items(adw_combo_row_get_model(ADW_COMBO_ROW(row)));
  // With values {2, 4, 8} a stored 4 selects position 1, and a stored 5 matches nothing and leaves
  // 0. Without values the stored number is the position itself if the model has that many items:
  // with 3 items, 2 selects the last and 3 falls back to 0. If a value is listed twice, the later
  // position wins.
  guint position = 0;
  if (values.empty()) position = stored >= 0 && stored < static_cast<std::int64_t>(items) ? stored : 0;
  else
    for (guint i = 0; i < values.size(); ++i)
      if (values[i] == stored) position = i;
  adw_combo_row_set_selected(ADW_COMBO_ROW(row), position);
  helpers::SignalGuard::connect(
      row, "notify::selected",
      [](AdwComboRow* sender, GParamSpec*, Binding* binding) {
        const guint at = adw_combo_row_get_selected(sender);
        // The reverse of the lookup above: with values {2, 4, 8} position 2 writes 8, and with no
        // values it writes 2.
        const double value = at < binding->values.size() ? binding->values[at] : at;
        binding->section->set_property(binding->property,
                                       number_value(kind_of(*binding->section, binding->property), value));
        const std::string name = name_of(GTK_WIDGET(sender));
        // Here the restart notice depends on the whole name, not on a prefix as in the spin and
        // entry rows.
        report(binding, GTK_WIDGET(sender), name == "RESTART" || name == "LOCALE");
      },
      new Binding{m_host, &section, property, std::move(values)}, free_binding, GConnectFlags(0));
  keep(id, row);
  return row;
}

GtkWidget* PreferencesSection::bind_entry(const char* id, Object& section, const char* property) {
  GtkWidget* row = named(widget(id), id);
  const PropertyValue value = section.get_property(property);
  // A property of another kind than STRING is taken as an unsigned number and shown in decimal.
  const std::string text = value.kind() == ValueKind::STRING ? value.get_string() : std::to_string(value.get_uint64());
  gtk_editable_set_text(GTK_EDITABLE(row), text.c_str());
  helpers::SignalGuard::connect(
      row, "changed",
      [](GtkEditable* sender, Binding* binding) {
        // "changed" comes with every edit of the text, so half-typed input passes through here as
        // well.
        const char* text = gtk_editable_get_text(sender);
        const ValueKind kind = kind_of(*binding->section, binding->property);
        if (kind == ValueKind::STRING) {
          binding->section->set_property(binding->property, PropertyValue::from_string(text));
        } else {
          char* end = nullptr;
          const unsigned long number = std::strtoul(text, &end, 10);
          // The whole text must be one number: "" fails the first test, "80a" stops at the 'a' and
          // "70000" is above the limit. In these cases the option keeps the last number accepted,
          // so clearing the field does not store 0.
          if (*text && end && *end == '\0' && number <= 65535)
            binding->section->set_property(binding->property, number_value(kind, number));
        }
        report(binding, GTK_WIDGET(sender), name_of(GTK_WIDGET(sender)).rfind("USER_", 0) == 0);
      },
      new Binding{m_host, &section, property, {}}, free_binding, GConnectFlags(0));
  keep(id, row);
  return row;
}

GtkWidget* PreferencesSection::bind_color(const char* id, Object& section, const char* property) {
  GtkWidget* button = named(widget(id), id);
  GdkRGBA color{};
  // Text the toolkit cannot read shows as transparent black.
  if (!gdk_rgba_parse(&color, section.get_property(property).get_string().c_str())) color = GdkRGBA{0, 0, 0, 0};
  // GTK marks the colour and font chooser interfaces as deprecated; the macro pair silences the
  // warning for the lines between them.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(button), &color);
  G_GNUC_END_IGNORE_DEPRECATIONS
  helpers::SignalGuard::connect(
      button, "notify::rgba",
      [](GObject* sender, GParamSpec*, Binding* binding) {
        GdkRGBA rgba{};
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(sender), &rgba);
        G_GNUC_END_IGNORE_DEPRECATIONS
        gchar* text = gdk_rgba_to_string(&rgba);
        // An opaque red is stored as "rgb(255,0,0)", and a colour with transparency in the
        // "rgba(...)" form. gdk_rgba_parse reads both back when the row is bound again.
        binding->section->set_property(binding->property, PropertyValue::from_string(text));
        g_free(text);
        report(binding, GTK_WIDGET(sender), false);
      },
      new Binding{m_host, &section, property, {}}, free_binding, GConnectFlags(0));
  keep(id, button);
  return button;
}

GtkWidget* PreferencesSection::bind_font(const char* id, Object& section, const char* property) {
  GtkWidget* button = named(widget(id), id);
  // An empty option leaves the button with the font it already has.
  const std::string font = section.get_property(property).get_string();
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  if (!font.empty()) gtk_font_chooser_set_font(GTK_FONT_CHOOSER(button), font.c_str());
  G_GNUC_END_IGNORE_DEPRECATIONS
  helpers::SignalGuard::connect(
      button, "font-set",
      [](GtkWidget* sender, Binding* binding) {
        // "font-set" comes only when the user picks a font, not when the code sets one.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gchar* text = gtk_font_chooser_get_font(GTK_FONT_CHOOSER(sender));
        G_GNUC_END_IGNORE_DEPRECATIONS
        binding->section->set_property(binding->property, PropertyValue::from_string(text ? text : ""));
        // The chooser returns an allocated string or null; g_free accepts both.
        g_free(text);
        report(binding, sender, false);
      },
      new Binding{m_host, &section, property, {}}, free_binding, GConnectFlags(0));
  keep(id, button);
  return button;
}

}  // namespace orvandel::interface::setting
