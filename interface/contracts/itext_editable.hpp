#pragma once

#include <string>

#include <sigc++/signal.h>

namespace orvandel::interface::contracts {

// A widget holding one editable text whose button opens a value dialog; the dialog reads the text
// when it opens and writes its result back on Apply.
class ITextEditable {
public:
  virtual ~ITextEditable() = default;

  virtual std::string get_text() const = 0;
  virtual void set_text(const std::string& text) = 0;
  // Whether the user may type.
  virtual bool get_editable() const = 0;
  virtual void set_editable(bool editable) = 0;

  // Emitted on every change of the text.
  virtual sigc::signal<void()>& signal_changed() = 0;
};

}  // namespace orvandel::interface::contracts
