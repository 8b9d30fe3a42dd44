#pragma once

#include <memory>
#include <string>
#include <vector>

#include <giomm/cancellable.h>
#include <gtkmm/builder.h>

#include "interface/helpers/foreign_widget.hpp"
#include "vossa/contracts/data/option_map.hpp"

typedef struct _AdwToastOverlay AdwToastOverlay;

namespace Gtk {
class Button;
class Stack;
}  // namespace Gtk

namespace orvandel::interface::storages {

class BasePage;

// The frame of the export and import wizards: pages one at a time, moved only by Back and Next, a refusal to leave a
// page that is not complete, and one option map that every page reads and writes and that the wizard finally hands to
// the data exchange engine. The dialog title is the current page's title and the wizard's caption.
//
// A page is initialized when it is shown while still ORIGINAL. The first page is shown without a
// page change, so a subclass makes it complete at construction or initializes it itself.
class Assistant : public helpers::AdwWindowBase {
public:
  using Options = vossa::contracts::data::OptionMap;

  ~Assistant() override;

  Options& get_options() { return *m_options; }
  const Options& get_options() const { return *m_options; }
  // The map itself, for an engine that must keep seeing what the pages write and may outlive the
  // dialog.
  const std::shared_ptr<Options>& get_shared_options() const { return m_options; }
  const std::string& get_caption() const { return m_caption; }

  void append_page(BasePage& page);
  void insert_page(BasePage& page, int position);
  // Drops the page, which deletes it.
  void remove_page(BasePage& page);
  unsigned get_n_pages() const;
  BasePage* get_page(unsigned index) const;
  // The index of the page shown.
  unsigned get_position() const;
  BasePage* get_current_page() const { return get_page(get_position()); }

  void page_back_handler();
  void page_next_handler();
  // Shows the page at `index` and initializes it when it is still ORIGINAL.
  void page_changed_handler(unsigned index);

  // The text of the last refusal toast; empty before the first.
  const std::string& get_last_refusal() const { return m_last_refusal; }
  // Cancelled when the wizard goes: work its pages started checks it before it calls back.
  const Glib::RefPtr<Gio::Cancellable>& get_cancellable() const { return m_cancellable; }

  Gtk::Button& button_back;
  Gtk::Button& button_next;

protected:
  Assistant();
  void set_caption(const std::string& caption) { m_caption = caption; }
  // The title of the page shown and the caption.
  void update_title();

private:
  explicit Assistant(const Glib::RefPtr<Gtk::Builder>& builder);

  AdwToastOverlay* m_toast_overlay;
  Gtk::Stack& m_pages;
  // The pages in order (the stack keeps no order of its own that callers could rely on).
  std::vector<BasePage*> m_order;
  unsigned m_position = 0;
  std::shared_ptr<Options> m_options = std::make_shared<Options>();
  std::string m_caption;
  std::string m_last_refusal;
  Glib::RefPtr<Gio::Cancellable> m_cancellable;
};

}  // namespace orvandel::interface::storages
