#include "vossa/transform/schema_retarget.hpp"

#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_view.hpp"
#include "vossa/helpers/database_helper.hpp"

namespace orvandel::vossa::transform {

void SchemaRetarget::move(model::meta::MetaObject& object, const std::string& from, const std::string& to) {
  if (object.get_database() == from) object.set_database(to);
  if (object.get_schema() == from) object.set_schema(to);
  if (auto* key = dynamic_cast<model::meta::MetaForeignKey*>(&object); key && key->get_refer_schema() == from)
    key->set_refer_schema(to);
  if (auto* view = dynamic_cast<model::meta::MetaView*>(&object))
    view->set_definition(requalify(view->get_definition(), from, to));
  for (const auto& list : object.child_lists())
    for (const auto& child : list.items(object))
      if (child) move(*child, from, to);
}

std::string SchemaRetarget::requalify(std::string_view sql, std::string_view from, std::string_view to) {
  std::string result;
  result.reserve(sql.size());
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      // A string literal, with backslash escapes and doubled quotes.
      std::size_t end = i + 1;
      while (end < sql.size()) {
        if (sql[end] == '\\') {
          end += 2;
          continue;
        }
        if (sql[end] == c) {
          if (end + 1 < sql.size() && sql[end + 1] == c) {
            end += 2;
            continue;
          }
          break;
        }
        ++end;
      }
      end = std::min(end + 1, sql.size());
      result.append(sql.substr(i, end - i));
      i = end;
      continue;
    }
    if (c == '`') {
      std::string name;
      std::size_t end = i + 1;
      while (end < sql.size()) {
        if (sql[end] == '`') {
          if (end + 1 < sql.size() && sql[end + 1] == '`') {
            name += '`';
            end += 2;
            continue;
          }
          break;
        }
        name += sql[end++];
      }
      end = std::min(end + 1, sql.size());
      if (name == from && end < sql.size() && sql[end] == '.') {
        if (!to.empty()) result += helpers::DatabaseHelper::quote_identifier(to) + ".";
        i = end + 1;
        continue;
      }
      result.append(sql.substr(i, end - i));
      i = end;
      continue;
    }
    result += c;
    ++i;
  }
  return result;
}

}  // namespace orvandel::vossa::transform
