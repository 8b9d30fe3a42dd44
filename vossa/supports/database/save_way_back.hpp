#pragma once

#include <memory>

#include "vossa/supports/database/statement_run.hpp"

namespace orvandel::model::meta {
class MetaObject;
}

namespace orvandel::vossa::supports::database {

// The undo of a table's or view's save that takes several statements (a rename, an ALTER TABLE, a
// foreign key's second step, its triggers): once a later statement fails, the object is read again
// and the statements that make it `origin` again are built from the difference, whatever part of
// the save ran. A column the save renamed is renamed back, so its values stay; `edited` is the
// object the save was made from. `deep` reads the object as the editor read `origin`. A read that
// fails (the connection lost) throws from the undo's reading: what the object holds is not known.
StatementRun::Undo way_back(const std::shared_ptr<contracts::database::IConnection>& connection,
                            const model::meta::MetaObject& origin, const model::meta::MetaObject& edited, bool deep);

}  // namespace orvandel::vossa::supports::database
