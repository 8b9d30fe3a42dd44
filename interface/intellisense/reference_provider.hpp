#pragma once

#include <memory>
#include <string>

#include <gtk/gtk.h>

typedef struct _GtkSourceHoverProvider GtkSourceHoverProvider;

namespace orvandel::interface::intellisense {

class DataHost;

// Hover help: the signature of the call around the text cursor, with the current argument marked
// as in the call tip. A GObject face forwards the toolkit's hover requests to it. Editors create
// it with their completion but do not attach it to their hover machinery.
class ReferenceProvider {
public:
  ReferenceProvider();
  ~ReferenceProvider();
  ReferenceProvider(const ReferenceProvider&) = delete;
  ReferenceProvider& operator=(const ReferenceProvider&) = delete;

  void initialize(const std::string& uuid_conn);
  void set_data_host(std::shared_ptr<DataHost> host) { m_host = std::move(host); }
  GtkSourceHoverProvider* gobj() const { return m_gobj; }

  // The signature of the callee before the cursor of `buffer` ("" when unknown), kept as the last.
  std::string analyze_and_get_signature(GtkTextBuffer* buffer);
  // The call-tip markup of the last signature for the cursor of `buffer`.
  std::string update_calltip_text(GtkTextBuffer* buffer) const;
  // A new label with the markup for the buffer's cursor (what a hover shows).
  GtkWidget* create_label(GtkTextBuffer* buffer);

private:
  std::shared_ptr<DataHost> m_host;
  std::string m_uuid;
  std::string m_signature;
  GtkSourceHoverProvider* m_gobj;
};

}  // namespace orvandel::interface::intellisense
