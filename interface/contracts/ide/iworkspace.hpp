#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include <giomm/cancellable.h>
#include <giomm/listmodel.h>
#include <glibmm/refptr.h>
#include <gtkmm/object.h>
#include <sigc++/signal.h>

#include "vossa/foundation/async.hpp"

typedef struct _AdwTabPage AdwTabPage;
typedef struct _PanelFrame PanelFrame;

namespace Gtk {
class Widget;
}

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::objects {
class Worksheet;
}

namespace orvandel::interface::contracts::ide {

class IRepository;
class IWorksheet;

// A kind of document page the workspace can build: its C++ type (find_worksheets matches it
// exactly, so a subclass is another kind), the type name recorded in the layout file, how to make
// a new page of it, and what the shell does for such a page. The workspace reads these facts and
// names no page class of its own.
struct PageType {
  enum class Role {
    // A page of its own: the layout file records it and the favourites may name it.
    DOCUMENT,
    // The object list every frame of the grid starts with; the layout leaves it out.
    EXPLORER,
    // A log of what happened on the server (the history); the layout leaves it out.
    LOG,
  };

  std::type_index type;
  std::string name;
  std::function<objects::Worksheet*()> create;
  Role role = Role::DOCUMENT;
  // The side panes the page works with, by key ("snippet", "assistant", "inspector"): the
  // workspace makes each one once, in this order, when the first such page opens, and the last of
  // them it has comes forward whenever the page shows.
  std::vector<std::string> panes = {};
  // Whether a page of this kind is the one page of the object it shows, so that opening the
  // object again presents it: OBJECT names the object by `object`, EXTEND by `extend` (an index,
  // whose `object` is its table). A page of no name yet (a new object) is never presented so.
  enum class Identity { NONE, OBJECT, EXTEND };
  Identity identity = Identity::NONE;

  // `T` derives from objects::Worksheet; its pages are managed widgets owned by the dock.
  template <class T> static PageType of(std::string name) {
    return {typeid(T), std::move(name), [] { return static_cast<objects::Worksheet*>(Gtk::make_managed<T>()); }};
  }
  PageType& with_role(Role value) {
    role = value;
    return *this;
  }
  PageType& with_panes(std::vector<std::string> keys) {
    panes = std::move(keys);
    return *this;
  }
  PageType& with_identity(Identity value) {
    identity = value;
    return *this;
  }
  // Runs `setup` on every new page of this kind right after it is made: the composition root
  // attaches the page's command groups here. `T` is the type given to of().
  template <class T> PageType& with_setup(std::function<void(T&)> setup) {
    create = [make = std::move(create), setup = std::move(setup)] {
      auto* page = make();
      setup(static_cast<T&>(*page));
      return page;
    };
    return *this;
  }
};

// One tab of the main window per open connection: a dock of worksheets and side panels. Feature
// code reaches the current page through it; results are borrowed unless said otherwise.
class IWorkspace {
public:
  using Connection = std::shared_ptr<vossa::contracts::database::IConnection>;
  template <class T> using Callback = vossa::foundation::AsyncCallback<T>;
  template <class T> using Result = std::shared_ptr<vossa::foundation::AsyncResult<T>>;

  virtual ~IWorkspace() = default;

  // Saves every dirty worksheet, in page order, one after the other; clean ones are skipped.
  virtual void save_async(Callback<void> callback) = 0;
  virtual void save_finish(const Result<void>& result) = 0;
  // Answers a close request of the workspace's tab: asks the save question when a page is dirty,
  // stores the layout, ends the request with adw_tab_view_close_page_finish and emits "closed".
  virtual void try_close(AdwTabPage* page) = 0;
  // Raises the worksheet's dock panel.
  virtual void show_worksheet(IWorksheet& sheet) = 0;
  // Closes the most recently opened worksheet whose object is `name`; nothing when none is.
  virtual void close_worksheet(const std::string& name) = 0;
  // Closes that worksheet through the dock, as its tab's close button does.
  virtual void close_worksheet(IWorksheet& sheet) = 0;
  // The open worksheets whose title ends with `title` and, when `page_type` is given, whose exact
  // type it is; the most recently opened first.
  virtual std::vector<IWorksheet*> find_worksheets(const std::string& title,
                                                   const std::type_info* page_type = nullptr) = 0;
  // All open worksheets, in opening order.
  virtual std::vector<IWorksheet*> get_worksheets() = 0;
  // The side panels made on demand (object inspector, snippets, AI assistant).
  virtual std::vector<Gtk::Widget*> get_workpanels() = 0;
  // Whether any open worksheet is dirty.
  virtual bool get_dirty() = 0;
  // Binds the workspace to an opened connection and fills its object tree.
  virtual void build_repository_async(const Connection& connection, Callback<void> callback) = 0;
  virtual void build_repository_finish(const Result<void>& result) = 0;
  // Reopens the pages recorded in the workspace's "layout.json"; the result is their number
  // (0 when the file cannot be read).
  virtual void load_layout_async(Callback<int> callback) = 0;
  virtual int load_layout_finish(const Result<int>& result) = 0;
  // Backs up unsaved page content (IRecoverable) and writes the layout file.
  virtual void save_layout_async(Callback<void> callback) = 0;
  virtual void save_layout_finish(const Result<void>& result) = 0;
  // 2: the left dock frame; 3: the right one; null for any other area.
  virtual PanelFrame* get_frame(int area) = 0;
  // The snippets of the SQL editor's completion data chosen by the "snippet-mode" setting; may be null.
  virtual Glib::RefPtr<Gio::ListModel> get_snippets() = 0;
  // The title of the data page of `table`: the table's editor carries its name alone.
  static std::string data_page_title(const std::string& table);
  // Creates a page of `page_type`, or with `reuse` re-shows the latest open one with a title ending
  // in `title`; an object whose page is open (PageType::identity) presents that page instead.
  // A second page of one title is titled "2 - <title>", a third "3 - <title>".
  virtual IWorksheet* build_page(const PageType& page_type, const std::string& title, const std::string& icon,
                                 const std::string& database, const std::string& schema, const std::string& object,
                                 const std::string& extend, bool reuse, bool restoring) = 0;
  virtual const std::string& get_icon() const = 0;
  virtual void set_icon(const std::string& icon) = 0;
  virtual const std::string& get_title() const = 0;
  // Retitles the tab and emits "titled".
  virtual void set_title(const std::string& title) = 0;
  // The first page of the dock frame used most recently, when it is a worksheet.
  virtual IWorksheet* get_explorer() = 0;
  // The visible page of the dock frame used most recently, when it is a worksheet.
  virtual IWorksheet* get_worksheet() = 0;
  // The object tree pane.
  virtual IRepository* get_repository() = 0;
  // The workspace's connection; null before build_repository.
  virtual Connection get_connection() = 0;
  // The registered page kind of that name ("QueryView", "ContentView", ...); null when the
  // application has none.
  virtual const PageType* get_page_type(const std::string& name) const = 0;
  // The side pane under `name` ("favorite", "snippet", ...); null when none is registered.
  virtual Gtk::Widget* get_pane(const std::string& name) = 0;
  // What the side pane under `name` shows (the widget its feature made); null when none is made.
  Gtk::Widget* get_pane_content(const std::string& name);
  // Brings the side pane forward and opens the dock edge that holds it; nothing when none is made.
  virtual void reveal_pane(const std::string& name) = 0;
  // The connection's folder (layout.json, AutoSave, Script, Model); empty when it has none.
  virtual const std::string& get_folder() const = 0;
  // Cancelled when the workspace closes: work started for the workspace passes it along.
  virtual Glib::RefPtr<Gio::Cancellable> get_cancellable() const = 0;

  virtual sigc::signal<void()>& signal_closed() = 0;
  virtual sigc::signal<void(const std::string&)>& signal_titled() = 0;
};

}  // namespace orvandel::interface::contracts::ide
