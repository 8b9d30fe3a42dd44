#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "vossa/transform/itransform.hpp"

namespace orvandel::model::data {
class DataSetModel;
}
namespace orvandel::model::meta {
class MetaSchema;
}

namespace orvandel::vossa::transform {

// What a comparison shows: the schema whose difference map holds the state of each object, or the
// data set of the rows that differ; nothing before initialize().
using SyncPreview =
    std::variant<std::monostate, std::shared_ptr<model::meta::MetaSchema>, std::shared_ptr<model::data::DataSetModel>>;

// An engine that compares the source with the target and deploys the difference.
class ISynchronize : public virtual ITransform {
public:
  // The comparison of the source with the target as they stand; throws the connection's Glib::Error.
  virtual SyncPreview preview() = 0;
  // The statements that bring the target in line, one statement each, in deployment order; empty
  // when nothing differs. Throws the connection's Glib::Error.
  virtual std::vector<std::string> generate() = 0;
};

}  // namespace orvandel::vossa::transform
