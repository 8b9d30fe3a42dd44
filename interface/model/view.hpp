#pragma once

#include <memory>

#include "interface/model/entity.hpp"

namespace orvandel::model::meta {
class MetaView;
}

namespace orvandel::interface::model {

// A view box, told from a table by its dashed outline and lighter colours; a model file keeps its
// view object in the member "view".
class View : public Entity {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<View> create() { return std::make_shared<View>(); }
  View();

  const std::shared_ptr<::orvandel::model::meta::MetaView>& get_meta() const { return m_meta; }
  void set_meta(const std::shared_ptr<::orvandel::model::meta::MetaView>& meta) { update(m_meta, meta, "meta"); }

  const Columns& get_columns() const override;
  void load(ContentValue object) override;
  void load_ahead(ContentValue object, const std::shared_ptr<::orvandel::model::meta::MetaObject>& ahead) override;
  // The view object of a node object, read on any thread; null when it holds none.
  static std::shared_ptr<::orvandel::model::meta::MetaObject> read_meta(ContentValue object);
  void save(JsonBuilder* builder) override;

private:
  std::shared_ptr<::orvandel::model::meta::MetaView> m_meta;
};

}  // namespace orvandel::interface::model
