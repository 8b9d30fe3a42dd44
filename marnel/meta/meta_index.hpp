#pragma once

#include <memory>
#include <string>
#include <vector>

#include "marnel/meta/meta_object.hpp"

namespace orvandel::model::meta {

// An index of a table (`entity`). `kind` is "UNIQUE", "FULLTEXT", "SPATIAL" or empty; each column
// entry is written as stored: a column name, with a prefix length and "ASC"/"DESC" when given.
class MetaIndex : public MetaObject {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<MetaIndex> create();
  static std::shared_ptr<MetaIndex> create_with_names(const std::string& database, const std::string& schema,
                                                      const std::string& entity, const std::string& name);

  DbObject character() const override { return DbObject::INDEX; }

  ORVANDEL_PROPERTY(std::string, entity)
  ORVANDEL_PROPERTY(std::string, kind)
  ORVANDEL_PROPERTY(std::string, method)
  ORVANDEL_PROPERTY(unsigned long long, key_block_size)
  ORVANDEL_PROPERTY(std::string, parser)
  ORVANDEL_PROPERTY(std::string, algorithm)
  ORVANDEL_PROPERTY(std::string, lock)
  ORVANDEL_PROPERTY(std::vector<std::string>, columns)

public:
  std::vector<std::string>& get_columns() { return m_columns; }
  void append(const std::string& column) { m_columns.push_back(column); }
  // Also forgets the column entries, which loading appends to.
  void reset() override;
};

}  // namespace orvandel::model::meta
