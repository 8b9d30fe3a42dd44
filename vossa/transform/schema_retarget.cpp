/*
 * Moves a tree of metadata objects from one schema to another: move() renames each object and its
 * children, and passes a view's SQL through requalify(), which rewrites the schema qualifiers in
 * the text.
 */
#include "vossa/transform/schema_retarget.hpp"

#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_view.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::vossa::transform {

void SchemaRetarget::move(model::meta::MetaObject& object, const std::string& from, const std::string& to) {
  if (object.get_database() == from) object.set_database(to);
  if (object.get_schema() == from) object.set_schema(to);
  // A key that refers to a third schema keeps its reference.
  if (auto* key = dynamic_cast<model::meta::MetaForeignKey*>(&object); key && key->get_refer_schema() == from)
    key->set_refer_schema(to);
  if (auto* view = dynamic_cast<model::meta::MetaView*>(&object))
    view->set_definition(requalify(view->get_definition(), from, to));
  for (const auto& list : object.child_lists())
    for (const auto& child : list.items(object))
      if (child) move(*child, from, to);
}

std::string SchemaRetarget::requalify(std::string_view sql, std::string_view from, std::string_view to) {
  using supports::database::SqlText;
  // A backquoted name has one spelling, so the qualifier is found by its quoted text.
  const std::string qualifier = SqlText::quote_identifier(from);
  std::string result;
  result.reserve(sql.size());
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    // Quoted stretches are taken whole below, so a backquote inside a string literal never starts
    // a name.
    if (c != '\'' && c != '"' && c != '`') {
      result += c;
      ++i;
      continue;
    }
    // String literals take backslash escapes; names do not.
    const std::size_t end = SqlText::quoted_end(sql, i, c != '`');
    // The dot must follow directly, so a table or alias spelled like `from` stays. With `shop` to
    // `lab`, `shop`.`t` has end 6 and gives `lab`.`t`; an empty `to` leaves `t`.
    if (c == '`' && end < sql.size() && sql[end] == '.' && sql.substr(i, end - i) == qualifier) {
      if (!to.empty()) result += SqlText::quote_identifier(to) + ".";
      i = end + 1;
    } else {
      result.append(sql.substr(i, end - i));
      i = end;
    }
  }
  return result;
}

}  // namespace orvandel::vossa::transform
