#pragma once

#include "marnel/meta/db_object.hpp"

namespace orvandel::interface::objects {

// The page that edits each kind of database object: its page kind (a name of the page registry),
// and the title and icon of a new object of that kind. The object tree, the object list and the
// search page open editors through this one table; a kind whose page is not registered opens
// nothing.
struct EditorPage {
  const char* type;
  // Untranslated: pass it through _().
  const char* new_title;
  const char* icon;

  // The editor of `kind` (routines are edited as functions); null for a kind no page edits.
  static const EditorPage* of(orvandel::model::meta::DbObject kind);
};

}  // namespace orvandel::interface::objects
