#pragma once

#include <memory>
#include <string>
#include <vector>

#include "marnel/meta/meta_object.hpp"

namespace orvandel::model::meta {

class MetaColumn;

// A view: its SELECT text (`definition`, without the CREATE header and CHECK OPTION clause) and its
// columns; "ALGORITHM", "DEFINER", "SECURITY" and "CHECK" are attributes.
class MetaView : public MetaObject {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<MetaView> create();
  // With a batch, the object is made in its block (a listing of many).
  static std::shared_ptr<MetaView> create_with_names(const std::string& database, const std::string& schema,
                                                     const std::string& name, const MetaBatch* batch = nullptr);

  DbObject character() const override { return DbObject::VIEW; }

  // `views` in an order where a view comes after the views its definition names (back-quoted, as
  // the server writes them); a cycle keeps the order it has.
  static std::vector<std::shared_ptr<MetaView>> in_dependency_order(
      const std::vector<std::shared_ptr<MetaView>>& views);

  ORVANDEL_PROPERTY(std::string, definition)

public:
  std::vector<std::shared_ptr<MetaColumn>>& get_columns() { return m_columns; }
  const std::vector<std::shared_ptr<MetaColumn>>& get_columns() const { return m_columns; }

  const std::vector<ChildList>& child_lists() const override;

private:
  std::vector<std::shared_ptr<MetaColumn>> m_columns;
};

}  // namespace orvandel::model::meta
