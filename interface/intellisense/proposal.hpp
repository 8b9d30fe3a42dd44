#pragma once

#include <string>

#include <glib-object.h>

typedef struct _OrvandelProposal OrvandelProposal;

namespace orvandel::interface::intellisense {

// One row of the completion popup: a small GObject implementing GtkSourceCompletionProposal, with
// the string properties "icon", "schema", "name", "type-name", "detail" and "comment" (the filter
// matches "name"). "type-name", "detail" and "comment" hold Pango markup, already escaped where
// they carry stored text; the text that accepting the row inserts is kept apart, unescaped. A row of
// a name of the server's (a table, a column, a stored routine) says so: its insert text is the name
// as the server reads it back, quoted where it must be.
class Proposal {
public:
  Proposal() = delete;

  static GType get_type();
  // A new reference. `insert` empty: accepting inserts `name`.
  static OrvandelProposal* create(const std::string& icon, const std::string& schema, const std::string& name,
                                  const std::string& type_markup, const std::string& detail_markup = {},
                                  const std::string& comment_markup = {}, const std::string& insert = {});

  static const std::string& get_icon(OrvandelProposal* proposal);
  static const std::string& get_schema(OrvandelProposal* proposal);
  static const std::string& get_name(OrvandelProposal* proposal);
  static const std::string& get_type_name(OrvandelProposal* proposal);
  static const std::string& get_detail(OrvandelProposal* proposal);
  static const std::string& get_comment(OrvandelProposal* proposal);
  static const std::string& get_insert(OrvandelProposal* proposal);
  static bool is_identifier(OrvandelProposal* proposal);
  static void set_identifier(OrvandelProposal* proposal, bool identifier);
};

}  // namespace orvandel::interface::intellisense
