#pragma once

#include <string>
#include <vector>

#include <glibmm/object.h>
#include <glibmm/refptr.h>

namespace orvandel::interface::intellisense {

// A snippet: SQL the editor inserts when its trigger word is accepted. A GObject so that the
// snippet set's list model, shared by the provider, the pane and the dialog, can hold it.
class CodeUnit : public Glib::Object {
public:
  // A placeholder: character offsets into the text, end exclusive.
  struct TextUnit {
    int start = 0;
    int end = 0;
    bool operator==(const TextUnit&) const = default;
  };

  static Glib::RefPtr<CodeUnit> create();
  // An independent copy, placeholders included (the snippet dialog edits one).
  Glib::RefPtr<CodeUnit> clone() const;
  void assign(const CodeUnit& other);

  const std::string& get_trigger() const { return m_trigger; }
  void set_trigger(const std::string& trigger) { m_trigger = trigger; }
  const std::string& get_database() const { return m_database; }
  void set_database(const std::string& database) { m_database = database; }
  const std::string& get_category() const { return m_category; }
  void set_category(const std::string& category) { m_category = category; }
  const std::string& get_description() const { return m_description; }
  void set_description(const std::string& description) { m_description = description; }
  const std::string& get_text() const { return m_text; }
  void set_text(const std::string& text) { m_text = text; }
  // The ranges themselves: callers add and remove in place.
  std::vector<TextUnit>& get_placeholders() { return m_placeholders; }
  const std::vector<TextUnit>& get_placeholders() const { return m_placeholders; }

protected:
  CodeUnit();

private:
  std::string m_trigger;
  std::string m_database = "SQL";
  std::string m_category = "DQL";
  std::string m_description;
  std::string m_text;
  std::vector<TextUnit> m_placeholders;
};

}  // namespace orvandel::interface::intellisense
