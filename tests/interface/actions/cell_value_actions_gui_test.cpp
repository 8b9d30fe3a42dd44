/*
 * Drives the cell value actions against a real grid in a shown window, and checks what they leave
 * in the cell and on the clipboard. The fixture loads a one-row model; a test moves the cursor to
 * a cell, runs an action, then reads the clipboard through the main loop and the cell through the
 * model. The row's version shows whether an action wrote to it. The last test takes its cipher
 * names from the grid's menu definition, so that menu and actions are checked together.
 */
#include "interface/actions/cell_value_actions.hpp"

#include <array>

#include <gdkmm/clipboard.h>
#include <giomm/menumodel.h>
#include <gtkmm/window.h>

#include "interface/datagrid/data_grid_view.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/data/value_int32.hpp"
#include "marnel/data/value_string.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/main_loop.hpp"
#include "vossa/contracts/crypto/isymmetric_cipher.hpp"
#include "vossa/foundation/services.hpp"
#include "vossa/supports/crypto/open_ssl_symmetric_cipher.hpp"

namespace orvandel::interface::actions::cell_value_actions_gui_test {
namespace {

using orvandel::model::data::ColumnModel;
using orvandel::model::data::DataType;

// The grid is a managed child of the window, so m_grid is a plain pointer that is valid only while
// m_window lives. The model is held here as well, which lets cell() read it directly.
class CellValueActionsTest : public tests::GuiTest {
protected:
  void SetUp() override {
    tests::GuiTest::SetUp();
    vossa::foundation::Services::initialize();
    vossa::foundation::Services::register_type<setting::UserSetting, setting::UserSetting>();
    vossa::foundation::Services::register_type<vossa::contracts::crypto::ISymmetricCipher,
                                               vossa::supports::crypto::OpenSSLSymmetricCipher>();
    m_model = orvandel::model::data::TableModel::create_with_columns(
        {ColumnModel::create_full("id", DataType::INT), ColumnModel::create_full("name", DataType::STRING)});
    auto row = orvandel::model::data::RowModel::create_with_values(
        {orvandel::model::data::ValueInt32::create(7), orvandel::model::data::ValueString::create("Hello World")});
    m_model->append(row);
    // Set after the append, so that the tests start from a known 0 whatever version the row had
    // before.
    row->set_version(0);
    m_window = std::make_unique<Gtk::Window>();
    m_grid = Gtk::make_managed<datagrid::DataGridView>();
    m_grid->initialize(nullptr, true);
    m_window->set_child(*m_grid);
    m_window->present();
    m_grid->load(m_model);
    // The tests place the cursor in the grid, so the set-up stops here if the window does not get
    // its layout.
    ASSERT_TRUE(tests::laid_out(GTK_WIDGET(m_window->gobj())));
  }
  void TearDown() override {
    // The window goes before the base fixture's own tear-down, taking the grid with it.
    m_window.reset();
    tests::GuiTest::TearDown();
  }

  // Reading the clipboard is asynchronous: the callback runs from the main loop, so the loop is
  // turned here until it has set done.
  std::string clipboard_text() {
    std::string text;
    bool done = false;
    m_grid->get_clipboard()->read_text_async([&](Glib::RefPtr<Gio::AsyncResult>& result) {
      text = m_grid->get_clipboard()->read_text_finish(result);
      done = true;
    });
    EXPECT_TRUE(tests::iterate_until([&] { return done; }));
    return text;
  }
  // Counts columns from 0, while the grid's cursor has id at 1 and name at 2:
  // set_cursor_position(1, 2) goes with cell(1).
  std::string cell(int column) { return m_model->get_row(0)->get_value_at(column)->to_string(); }

  std::unique_ptr<Gtk::Window> m_window;
  datagrid::DataGridView* m_grid = nullptr;
  Glib::RefPtr<orvandel::model::data::TableModel> m_model;
};

// On the integer cell, copy still delivers the plain text but rewrite must leave the row
// untouched, version included.
TEST_F(CellValueActionsTest, TransformsActOnTextCellsOnly) {
  m_grid->set_cursor_position(1, 1);
  CellValueActions::copy(m_grid, "upper");
  EXPECT_EQ(clipboard_text(), "7");
  CellValueActions::rewrite(m_grid, "upper");
  EXPECT_EQ(cell(0), "7");
  EXPECT_EQ(m_model->get_row(0)->get_version(), 0);

  m_grid->set_cursor_position(1, 2);
  CellValueActions::copy(m_grid, "url_encode");
  EXPECT_EQ(clipboard_text(), "Hello%20World");
  // The hash expected below is that of "Hello World", which also proves that the url_encode copy
  // did not change the cell.
  CellValueActions::rewrite(m_grid, "md5");
  EXPECT_EQ(cell(1), "b10a8db164e0754105b7a99be72e3fe5");
  EXPECT_EQ(m_model->get_row(0)->get_version(), 8);
}

TEST_F(CellValueActionsTest, FillsWriteTheCellAndCopyTheOtherForm) {
  m_grid->set_cursor_position(1, 2);
  CellValueActions::fill(m_grid, "value_guid");
  // Kept in a variable because the next fill overwrites the cell. The clipboard gets the same
  // identifier in lower case.
  const std::string written = cell(1);
  EXPECT_EQ(written.size(), 38u);
  EXPECT_EQ(clipboard_text(), Glib::ustring(written).lowercase().raw());
  CellValueActions::fill(m_grid, "value_timestamp");
  // The cell gets digits only, while the clipboard gets the readable form: 19 characters is the
  // length of a text such as "2024-01-31 12:30:45".
  EXPECT_EQ(cell(1).find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(clipboard_text().size(), 19u);
  // NULL is the value, not a text that reads like it.
  CellValueActions::fill(m_grid, "value_null");
  EXPECT_TRUE(m_model->get_row(0)->get_value_at(1)->get_is_null());
  EXPECT_EQ(m_model->get_row(0)->get_version(), 8);
}

TEST_F(CellValueActionsTest, EncryptedCopyDecryptsAgain) {
  m_grid->set_cursor_position(1, 2);
  CellValueActions::crypt(m_grid, "aes_256_cbc", true);
  const std::string secret = clipboard_text();
  EXPECT_NE(secret, "Hello World");
  // crypt works on the cell under the cursor, so the encrypted text has to be put into the cell
  // before it can be decrypted. The clipboard still holds that text, so the last check passes only
  // if the decryption replaces it.
  m_grid->update_cell_value(secret);
  CellValueActions::crypt(m_grid, "aes_256_cbc", false);
  EXPECT_EQ(clipboard_text(), "Hello World");
}

// (label, action, target) of every item of `menu`, its sections and submenus, in order.
void menu_items(GMenuModel* menu, std::vector<std::array<std::string, 3>>& items) {
  for (int i = 0; i < g_menu_model_get_n_items(menu); ++i) {
    char *label = nullptr, *action = nullptr, *target = nullptr;
    g_menu_model_get_item_attribute(menu, i, G_MENU_ATTRIBUTE_LABEL, "s", &label);
    g_menu_model_get_item_attribute(menu, i, G_MENU_ATTRIBUTE_ACTION, "s", &action);
    g_menu_model_get_item_attribute(menu, i, G_MENU_ATTRIBUTE_TARGET, "s", &target);
    // Items without an action, such as those that merely hold a section or submenu, are not
    // listed, but their links are still followed below.
    if (action) items.push_back({label ? label : "", action, target ? target : ""});
    // The "s" format returns newly allocated copies, which the caller frees; g_free accepts the
    // null of an absent attribute.
    g_free(label);
    g_free(action);
    g_free(target);
    for (const char* link : {G_MENU_LINK_SECTION, G_MENU_LINK_SUBMENU})
      if (GMenuModel* inner = g_menu_model_get_item_link(menu, i, link)) {
        menu_items(inner, items);
        // g_menu_model_get_item_link returns a reference of its own, to be dropped after the
        // recursion.
        g_object_unref(inner);
      }
  }
}

TEST_F(CellValueActionsTest, BothGridMenusOfferEncryptAndDecryptWithACipherThatWorks) {
  auto builder = helpers::create_builder("/app/gtk/Datagrid/view_menu.ui");
  for (const char* id : {"menu_content", "menu_query"}) {
    SCOPED_TRACE(id);
    std::vector<std::array<std::string, 3>> items;
    menu_items(helpers::get_object<Gio::MenuModel>(builder, id)->gobj(), items);
    std::string encrypt, decrypt;
    for (const auto& [label, action, target] : items) {
      if (label == "Encrypt..." && action == "datagrid.copy_encrypt") encrypt = target;
      if (label == "Decrypt..." && action == "datagrid.copy_decrypt") decrypt = target;
    }
    // Empty means that the item was not found or has no target. Stopping here keeps an empty
    // cipher name from reaching crypt.
    ASSERT_FALSE(encrypt.empty());
    ASSERT_FALSE(decrypt.empty());
    m_grid->set_cursor_position(1, 2);
    CellValueActions::crypt(m_grid, encrypt, true);
    const std::string secret = clipboard_text();
    EXPECT_NE(secret, "Hello World");
    m_grid->update_cell_value(secret);
    CellValueActions::crypt(m_grid, decrypt, false);
    EXPECT_EQ(clipboard_text(), "Hello World");
    // The cell still holds the encrypted text, since decrypting only copies. It is put back so
    // that the second menu starts from the same plain text.
    m_grid->update_cell_value(std::string("Hello World"));
  }
}

}  // namespace
}  // namespace orvandel::interface::actions::cell_value_actions_gui_test
