#pragma once

#include <memory>
#include <string>
#include <vector>

#include "marnel/meta/meta_object.hpp"

namespace orvandel::model::meta {

// A stored routine. Functions, procedures and loadable functions are routines; a plain routine is
// one whose kind is not known yet. `parameters` hold whole declarations as stored ("IN a INT");
// `body` is the bare statement text.
class MetaRoutine : public MetaObject {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<MetaRoutine> create();
  static std::shared_ptr<MetaRoutine> create_with_names(const std::string& database, const std::string& schema,
                                                        const std::string& name);

  DbObject character() const override { return DbObject::ROUTINE; }

  ORVANDEL_PROPERTY(std::string, return_type)
  ORVANDEL_PROPERTY(std::string, body)
  ORVANDEL_PROPERTY(std::vector<std::string>, parameters)

public:
  std::vector<std::string>& get_parameters() { return m_parameters; }
  // Also forgets the parameters, which loading appends to.
  void reset() override;
};

}  // namespace orvandel::model::meta
