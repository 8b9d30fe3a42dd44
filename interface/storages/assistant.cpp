/*
 * Runs a paged wizard window: a vector holds the page order, the stack shows one page of it, and a
 * single index ties the two together. Back and Next go through page_changed_handler(), which moves
 * the index, the visible child and the title together and initializes a page not yet started.
 * Leaving forward first needs a completed page whose completion() returns without throwing.
 * Inserting and removing pages adjust the index so that it keeps naming the page on screen.
 */
#include "interface/storages/assistant.hpp"

#include <algorithm>

#include <glibmm/i18n.h>
#include <glibmm/markup.h>
#include <glibmm/ustring.h>
#include <gtkmm/button.h>
#include <gtkmm/stack.h>

#include "interface/helpers/ui_builder.hpp"
#include "interface/storages/base_page.hpp"

namespace orvandel::interface::storages {

Assistant::Assistant() : Assistant(helpers::create_builder("/app/gtk/Storages/assistant.ui")) {}

Assistant::Assistant(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelStoragesAssistant"),
      button_back(helpers::get_widget<Gtk::Button>(builder, "button_back")),
      button_next(helpers::get_widget<Gtk::Button>(builder, "button_next")),
      m_toast_overlay(ADW_TOAST_OVERLAY(helpers::get_widget<Gtk::Widget>(builder, "toast_overlay").gobj())),
      m_pages(helpers::get_widget<Gtk::Stack>(builder, "stack_pages")),
      m_cancellable(Gio::Cancellable::create()) {
  set_content(helpers::get_widget<Gtk::Widget>(builder, "toast_overlay"));
  set_default_size(600, 540);
  set_modal(true);
  button_back.signal_clicked().connect(sigc::mem_fun(*this, &Assistant::page_back_handler));
  button_next.signal_clicked().connect(sigc::mem_fun(*this, &Assistant::page_next_handler));
  // Destroyed from outside (the application quitting, a parent going), the pages go before this
  // object does: a late answer of the worker must not reach them.
  signal_destroy().connect([closing = m_cancellable] { closing->cancel(); });
}

Assistant::~Assistant() { m_cancellable->cancel(); }

void Assistant::append_page(BasePage& page) { insert_page(page, static_cast<int>(m_order.size())); }

// A negative position becomes 0 and one past the end appends. With index 1 shown, an insert at 1
// moves the index to 2, so the same page stays visible; the very first page leaves it at 0.
void Assistant::insert_page(BasePage& page, int position) {
  const auto at = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(position, 0)), 0, m_order.size());
  m_order.insert(m_order.begin() + static_cast<std::ptrdiff_t>(at), &page);
  m_pages.add(page);
  // A page put in before the one shown keeps that one shown.
  if (m_order.size() > 1 && at <= m_position) ++m_position;
  if (auto* shown = get_page(m_position)) m_pages.set_visible_child(*shown);
}

// A page not in the order is ignored. Removing the shown page brings up its successor, or else the
// new last page: of three pages with index 2 shown, the index is clamped to 1. The stack drops the
// page last, after any other page has been made visible.
void Assistant::remove_page(BasePage& page) {
  auto found = std::find(m_order.begin(), m_order.end(), &page);
  if (found == m_order.end()) return;
  const auto at = static_cast<unsigned>(found - m_order.begin());
  m_order.erase(found);
  if (at < m_position) --m_position;
  m_position = std::min<unsigned>(m_position, m_order.empty() ? 0 : static_cast<unsigned>(m_order.size() - 1));
  if (auto* shown = get_page(m_position)) m_pages.set_visible_child(*shown);
  m_pages.remove(page);
}

unsigned Assistant::get_n_pages() const { return static_cast<unsigned>(m_order.size()); }

BasePage* Assistant::get_page(unsigned index) const { return index < m_order.size() ? m_order[index] : nullptr; }

unsigned Assistant::get_position() const { return m_position; }

void Assistant::update_title() {
  auto* page = get_current_page();
  set_title(Glib::ustring::compose("%1 - %2", page ? page->get_title() : std::string(), m_caption));
}

void Assistant::page_changed_handler(unsigned index) {
  auto* page = get_page(index);
  if (!page) return;
  m_position = index;
  m_pages.set_visible_child(*page);
  set_title(Glib::ustring::compose("%1 - %2", page->get_title(), m_caption));
  // An initialize() that throws before it changes the state leaves the page ORIGINAL, so showing
  // it again retries.
  if (page->get_state() == PageState::ORIGINAL) page->guarded([page] { page->initialize(); });
}

void Assistant::page_back_handler() {
  button_next.set_sensitive(true);
  const unsigned position = get_position();
  if (position == 0) return;
  page_changed_handler(position - 1);
  if (position == 1) button_back.set_sensitive(false);
}

void Assistant::page_next_handler() {
  button_back.set_sensitive(true);
  const unsigned position = get_position();
  const unsigned count = get_n_pages();
  auto* page = get_page(position);
  if (page && position + 1 < count && page->get_is_completed()) {
    // A page that could not hand its choices on stays shown, with the error.
    if (!page->guarded([page] { page->completion(); })) return;
    page_changed_handler(position + 1);
    // With four pages, leaving index 2 shows index 3, the last, and 4 == 2 + 2 turns Next off.
    if (count == position + 2) button_next.set_sensitive(false);
    return;
  }
  // Kept as plain text for get_last_refusal(); the toast gets an escaped copy.
  m_last_refusal = Glib::ustring::compose(_("Complete “%1” first."), page ? page->get_title() : std::string());
  // A toast's title is markup.
  AdwToast* toast = adw_toast_new(Glib::Markup::escape_text(m_last_refusal).c_str());
  adw_toast_set_timeout(toast, 10);
  // The overlay takes ownership of the toast, so nothing is released here.
  adw_toast_overlay_add_toast(m_toast_overlay, toast);
}

}  // namespace orvandel::interface::storages
