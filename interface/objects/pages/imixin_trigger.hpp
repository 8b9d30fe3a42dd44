#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vossa/foundation/async.hpp"

typedef struct _AdwExpanderRow AdwExpanderRow;
typedef struct _GtkWidget GtkWidget;

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::objects {

// Offers the columns of a table as switches inside an expander row, for a trigger page that lets
// the user pick the columns an event watches. The switches of the columns named in the expander's
// widget name start on.
class IMixinTrigger {
public:
  using Connection = std::shared_ptr<vossa::contracts::database::IConnection>;
  // Called when a switch is flipped, with its row (whose widget name is the column).
  using Toggled = std::function<void(GtkWidget* row)>;
  // The rows last added to an expander, replaced by the next build.
  using Rows = std::shared_ptr<std::vector<GtkWidget*>>;

  virtual ~IMixinTrigger() = default;

  // Reads the table's structure on the connection's worker, then replaces the rows of `widgets` in
  // the expander with one switch row per column (and `widgets` with them). A failed read shows "Failed to load table
  // schema" over the expander and leaves it as it was; the callback completes either way.
  virtual void build_expander_widgets_async(AdwExpanderRow* expander, const Rows& widgets, const Connection& connection,
                                            const std::string& database, const std::string& schema,
                                            const std::string& object, Toggled handler,
                                            vossa::foundation::AsyncCallback<void> callback);
  void build_expander_widgets_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result);
};

}  // namespace orvandel::interface::objects
