/*
 * Carries out the commands on a grid's current cell and lists them by action name for
 * registration. The copy commands read the cell and end at the clipboard; the value commands write
 * back through the grid, some of them also putting a second form on the clipboard. Text
 * conversions are left to CellValueTransforms, while encryption and decryption use the cipher
 * service and leave the cell alone. No state is kept between commands, and one that finds no
 * usable value changes nothing.
 */
#include "interface/actions/cell_value_actions.hpp"

#include <span>

#include <gdkmm/clipboard.h>
#include <gdkmm/display.h>
#include <glibmm/datetime.h>
#include <glibmm/i18n.h>
#include <glibmm/miscutils.h>
#include <gtkmm/window.h>

#include "interface/actions/cell_value_transforms.hpp"
#include "interface/datagrid/data_grid_view.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/action_helper.hpp"
#include "interface/helpers/service_helper.hpp"
#include "marnel/data/value_string.hpp"
#include "vossa/contracts/crypto/isymmetric_cipher.hpp"

namespace orvandel::interface::actions {

namespace {

// Without a grid the default display's clipboard is used; only fill gets here that way, as copy
// and crypt return early on a null grid.
void to_clipboard(datagrid::DataGridView* grid, const std::string& text) {
  auto clipboard = grid ? grid->get_clipboard() : Gdk::Display::get_default()->get_clipboard();
  clipboard->set_text(text);
}

// Each name serves twice: as the argument of CellValueTransforms::apply and, after "copy_" or
// "value_", as part of an action name. A name that apply does not know would give commands that do
// nothing on text.
const char* const TRANSFORMS[] = {"upper",  "lower",  "proper",        "md5",           "sha1",       "sha256",
                                  "sha384", "sha512", "base64_encode", "base64_decode", "url_encode", "url_decode"};

// Full action names, handed to fill unchanged, so each takes effect only if fill has a branch for
// it.
const char* const FILLS[] = {"value_null",        "value_empty",    "value_function",  "value_year", "value_time",
                             "value_date",        "value_datetime", "value_timestamp", "value_guid", "value_guid_raw",
                             "value_geolocation", "value_encrypt",  "value_decrypt"};

}  // namespace

// A NULL is copied as empty text, which replaces what the clipboard held. "directly" is not a name
// apply knows, so it has to be tested before the transform is looked up.
void CellValueActions::copy(datagrid::DataGridView* grid, const std::string& transform) {
  if (!grid) return;
  auto value = grid->query_cell_value();
  if (!value) return;
  std::string text = value->get_is_null() ? std::string() : value->to_string();
  // Only text values are transformed; any other value is copied as its text.
  if (transform != "directly" && dynamic_cast<model::data::ValueString*>(value.get())) {
    auto transformed = CellValueTransforms::apply(transform, text);
    // A failed decoding leaves the clipboard as it was.
    if (!transformed) return;
    text = *transformed;
  }
  to_clipboard(grid, text);
}

void CellValueActions::rewrite(datagrid::DataGridView* grid, const std::string& transform) {
  if (!grid) return;
  auto value = grid->query_cell_value();
  // The cast gives null both for a missing value and for one that is not text, so numbers and
  // dates are never rewritten. The pointer borrows from value, which has to stay in scope while it
  // is used.
  auto* text = dynamic_cast<model::data::ValueString*>(value.get());
  if (!text) return;
  // A transform that gives no text (an invalid escape) leaves the cell as it is.
  if (auto result = CellValueTransforms::apply(transform, text->get_itsvalue())) grid->update_cell_value(*result);
}

// Works out up to two texts before touching anything: one for the cell and one for the clipboard.
// An unhandled name returns before either is used.
void CellValueActions::fill(datagrid::DataGridView* grid, const std::string& fill) {
  // One reading of the clock per command.
  const Glib::DateTime now = Glib::DateTime::create_now_local();
  std::optional<std::string> cell;  // none: NULL
  // Left empty, the clipboard is not touched.
  std::optional<std::string> copy;
  if (fill == "value_null") {
    // Already empty; the branch is here so that this name does not fall into the last one, which
    // returns without writing.
    cell.reset();
  } else if (fill == "value_empty") {
    cell = "";
  } else if (fill == "value_year") {
    cell = std::to_string(now.get_year());
  } else if (fill == "value_time") {
    cell = now.format("%H:%M:%S");
  } else if (fill == "value_date") {
    cell = now.format("%Y-%m-%d");
    // The clipboard gets day first: for 5 March 2024 the cell holds 2024-03-05 and the clipboard
    // 05/03/2024.
    copy = now.format("%d/%m/%Y");
  } else if (fill == "value_datetime") {
    cell = now.format("%Y-%m-%d %H:%M:%S");
    copy = now.format_iso8601();
  } else if (fill == "value_timestamp") {
    // The cell gets seconds since the Unix epoch, the clipboard the same moment as readable local
    // time.
    cell = std::to_string(static_cast<long long>(now.to_unix()));
    copy = now.format("%Y-%m-%d %H:%M:%S");
  } else if (fill == "value_guid") {
    // Made once, so that cell and clipboard hold the same UUID, upper-case in the cell and
    // lower-case on the clipboard.
    const std::string braced = "{" + CellValueTransforms::new_uuid() + "}";
    cell = CellValueTransforms::ascii_upper(braced);
    copy = braced;
  } else if (fill == "value_guid_raw") {
    const std::string uuid = CellValueTransforms::new_uuid();
    cell = CellValueTransforms::ascii_upper(uuid);
    copy = uuid;
  } else {
    // A function call, a location and the cipher forms have no value to write yet.
    return;
  }
  // An empty cell here means NULL, not "nothing to write". Without a grid the clipboard form is
  // still copied.
  if (grid) grid->update_cell_value(cell);
  if (copy) to_clipboard(grid, *copy);
}

// The result goes to the clipboard only. A missing or NULL value, or no cipher service, logs a
// critical warning and ends the command without a dialog.
void CellValueActions::crypt(datagrid::DataGridView* grid, const std::string& cipher_name, bool encrypt) {
  if (!grid) return;
  auto value = grid->query_cell_value();
  g_return_if_fail(value && !value->get_is_null());
  auto cipher = helpers::ServiceHelper::cipher();
  g_return_if_fail(cipher != nullptr);
  const std::string text = value->to_string();
  try {
    // The key material is read now and never kept.
    cipher->initialize(Glib::get_user_name(), Glib::get_host_name(), cipher_name);
    std::string result;
    if (encrypt) {
      // The span points into text without copying it, so text must outlive the call.
      auto bytes = cipher->encrypt(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
      // Base64, so that the text survives the clipboard and decrypts again.
      result = CellValueTransforms::base64_encode(std::string(bytes.begin(), bytes.end()));
    } else {
      gsize length = 0;
      guchar* raw = g_base64_decode(text.c_str(), &length);
      // Copied and freed before decrypt runs, so an exception from it cannot leak the GLib buffer.
      std::vector<std::uint8_t> data(raw, raw + length);
      g_free(raw);
      auto bytes = cipher->decrypt(data);
      result.assign(bytes.begin(), bytes.end());
    }
    to_clipboard(grid, result);
  } catch (const Glib::Error& error) {
    auto* window = helpers::ActionHelper::main_window();
    // Both sides are cast to Gtk::Widget& to give the conditional one type; the grid stands in
    // when there is no main window.
    Gtk::Widget& parent = window ? static_cast<Gtk::Widget&>(*window) : static_cast<Gtk::Widget&>(*grid);
    dialogs::MessageBox::error(parent, encrypt ? _("Failed to encrypt cell data") : _("Failed to decrypt cell data"),
                               error.what());
  }
}

// Gives 38 entries: the plain copy, a copy and a rewrite for each of the 12 transforms, and the 13
// fills. Handlers run long after the loops end, so each captures its name by value.
std::vector<std::pair<std::string, CellValueActions::Handler>> CellValueActions::entries() {
  std::vector<std::pair<std::string, Handler>> list;
  list.emplace_back("copy_directly", [](datagrid::DataGridView* grid) { copy(grid, "directly"); });
  for (const char* transform : TRANSFORMS) {
    const std::string name = transform;
    list.emplace_back("copy_" + name, [name](datagrid::DataGridView* grid) { copy(grid, name); });
    list.emplace_back("value_" + name, [name](datagrid::DataGridView* grid) { rewrite(grid, name); });
  }
  for (const char* name : FILLS) {
    const std::string action = name;
    list.emplace_back(action, [action](datagrid::DataGridView* grid) { fill(grid, action); });
  }
  return list;
}

// The cipher name arrives when the action runs; the two entries differ only in the direction flag
// given to crypt.
std::vector<std::pair<std::string, CellValueActions::ParameterHandler>> CellValueActions::cipher_entries() {
  return {
      {"copy_encrypt", [](datagrid::DataGridView* grid, const std::string& cipher) { crypt(grid, cipher, true); }},
      {"copy_decrypt", [](datagrid::DataGridView* grid, const std::string& cipher) { crypt(grid, cipher, false); }},
  };
}

}  // namespace orvandel::interface::actions
