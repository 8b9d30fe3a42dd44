/*
 * Gives a routine the procedure kind and leaves parameters, body and reset to MetaRoutine, so that
 * fullname with its kind prefix tells a procedure from a plain routine.
 */
#pragma once

#include <memory>
#include <string>

#include "marnel/meta/meta_routine.hpp"

namespace orvandel::model::meta {

// A stored procedure.
class MetaProcedure : public MetaRoutine {
  ORVANDEL_OBJECT_CLASS
public:
  static std::shared_ptr<MetaProcedure> create();
  static std::shared_ptr<MetaProcedure> create_with_names(const std::string& database, const std::string& schema,
                                                          const std::string& name);

  DbObject character() const override { return DbObject::PROCEDURE; }
};

}  // namespace orvandel::model::meta
