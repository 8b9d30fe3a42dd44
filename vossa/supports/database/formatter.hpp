#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "marnel/core/object.hpp"
#include "vossa/contracts/database/iformattable.hpp"

namespace orvandel::vossa::supports::database {

// Keyword-driven SQL layout: `beautify` breaks clauses onto lines and indents subqueries,
// `minify` squeezes white space. String literals, quoted names, comments and DELIMITER lines pass
// through untouched, and a line comment or DELIMITER line keeps the line end that the SQL after
// it needs.
class Formatter : public model::core::Object, public contracts::database::IFormattable {
  ORVANDEL_OBJECT_CLASS
public:
  Formatter();
  static std::shared_ptr<Formatter> create();

  // Kept for the callers that read them; the layout itself does not depend on any option.
  void option(const std::string& name, const std::string& value) override;
  std::string beautify(const std::string& statements) const override;
  std::string minify(const std::string& statements) const override;

private:
  std::string m_indent_unit;
  // Entry k: a line feed and k indent units, for subquery depths 0 to 100.
  std::vector<std::string> m_indent_table;
  std::unordered_map<std::string, std::string> m_options;
};

}  // namespace orvandel::vossa::supports::database
