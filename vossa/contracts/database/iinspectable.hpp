#pragma once

#include <string>
#include <vector>

#include "vossa/contracts/database/db_meta_type.hpp"

namespace orvandel::vossa::contracts::database {

// The column default that stands for the empty string wherever defaults travel: the adapter stores
// it, the inspector offers it, the builder writes DEFAULT '' for it.
inline constexpr const char* EMPTY_STRING_DEFAULT = "EMPTY STRING";

// Whether a default text is that marker, also as earlier versions spelled it in the files they
// wrote (models, copied rows).
inline bool is_empty_string_default(const std::string& value) {
  return value == EMPTY_STRING_DEFAULT || value == "EMPYT STRING";
}

// What a back end knows without a meta object: the choices its editors offer, native type names
// and the data type codes of the data models, and the default value of a new column.
class IInspectable {
public:
  virtual ~IInspectable() = default;

  // The choice list of `kind`, empty when the back end serves none. Entries are plain choices,
  // group headings that begin with "##" (to be skipped by list fillers), or SQL texts that list the
  // choices when run; a second SQL entry, when present, is a printf format whose one "%s" takes
  // the filter as an escaped, quoted string literal.
  virtual std::vector<std::string> support(DbMetaType kind) const = 0;
  // The default-value literal, as SQL text, of a new column of `native_type`.
  virtual std::string get_type_default(const std::string& native_type) const = 0;
  // The data type code of a native type name (letter case ignored), the unsigned code for integer
  // types when `is_unsigned`; 0 for a name that is not recognised.
  virtual int get_data_type(const std::string& native_type, bool is_unsigned) const = 0;
  // The native type name for a data type code.
  virtual std::string get_sql_type(int data_type) const = 0;
};

}  // namespace orvandel::vossa::contracts::database
