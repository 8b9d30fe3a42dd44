#pragma once

#include <memory>
#include <string>
#include <vector>

#include "marnel/meta/meta_object.hpp"

namespace orvandel::model::meta {

// A node that groups a schema's objects of one kind in trees ("Tables", "Views"). Its kind is the
// kind of its members, its name the title, its database and schema those of the schema.
class MetaClassify : public MetaObject {
  ORVANDEL_OBJECT_CLASS
public:
  MetaClassify();
  // The members are a snapshot of `members`, keeping only those of `kind`, so that a node made
  // from a whole routine list holds only functions or only procedures. CLASSIFIER and UNKNOWN keep all.
  static std::shared_ptr<MetaClassify> create_with_array(DbObject kind, const std::string& database,
                                                         const std::string& schema, const std::string& title,
                                                         const MetaList& members);

  DbObject character() const override { return m_kind; }

  ORVANDEL_PROPERTY(DbObject, kind)

public:
  MetaList& get_children() { return m_children; }
  const MetaList& get_children() const { return m_children; }

  const std::vector<ChildList>& child_lists() const override;

private:
  MetaList m_children;
};

}  // namespace orvandel::model::meta
