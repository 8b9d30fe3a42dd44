/*
 * A contract for one asynchronous command together with the icon, title and subtitle it is shown
 * with; implementers keep the state. A run has two halves: run_async takes the argument and a
 * callback, and run_finish turns the AsyncResult of that run into the command's Variant.
 */
#pragma once

#include <string>

#include <giomm/icon.h>
#include <glibmm/refptr.h>
#include <glibmm/variant.h>

#include "vossa/foundation/async.hpp"

namespace orvandel::interface::contracts::ide {

// A runnable command with an icon, a title and a subtitle, published for extensions.
class ICommand {
public:
  virtual ~ICommand() = default;

  virtual void run_async(const Glib::VariantBase& argument,
                         vossa::foundation::AsyncCallback<Glib::VariantBase> callback) = 0;
  virtual Glib::VariantBase run_finish(
      const std::shared_ptr<vossa::foundation::AsyncResult<Glib::VariantBase>>& result) = 0;
  virtual Glib::RefPtr<Gio::Icon> get_icon() const = 0;
  virtual void set_icon(const Glib::RefPtr<Gio::Icon>& icon) = 0;
  virtual std::string get_title() const = 0;
  virtual void set_title(const std::string& title) = 0;
  virtual std::string get_subtitle() const = 0;
  virtual void set_subtitle(const std::string& subtitle) = 0;
};

}  // namespace orvandel::interface::contracts::ide
