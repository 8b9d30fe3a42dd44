/*
 * Sets the materialized kind on top of MetaView, whose behaviour it otherwise inherits.
 * MetaSchema's miews list holds MetaView elements, so objects of this class fit there as they are.
 */
#pragma once

#include <memory>
#include <string>

#include "marnel/meta/meta_view.hpp"

namespace orvandel::model::meta {

// A materialized view.
class MetaMaterialized : public MetaView {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<MetaMaterialized> create();
  static std::shared_ptr<MetaMaterialized> create_with_names(const std::string& database, const std::string& schema,
                                                             const std::string& name);

  DbObject character() const override { return DbObject::MATERIALIZED; }
};

}  // namespace orvandel::model::meta
