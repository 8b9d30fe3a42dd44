/*
 * Checks that SqlError behaves as a GLib error domain and as a registered enum type. The same
 * numeric codes are looked at from the C++ enumerators, from a raw GError and through the run-time
 * type system.
 */
#include "vossa/exceptions/sql_error.hpp"

#include <gtest/gtest.h>

namespace sql_error_test {
namespace {

using orvandel::vossa::exceptions::SqlError;

TEST(SqlErrorTest, DomainQuarkIsInterned) {
  EXPECT_EQ(SqlError::quark(), SqlError::quark());
  EXPECT_EQ(SqlError::quark(), g_quark_from_string("orvandel-vossa-exceptions-sql-error-quark"));
}

TEST(SqlErrorTest, ErrorsCarryDomainCodeAndMessage) {
  try {
    throw SqlError(SqlError::Code::DATA_TYPE, "bad type");
  } catch (const Glib::Error& error) {
    // 30028 is the value of DATA_TYPE, so code that sees only a Glib::Error can still match by
    // domain and number.
    EXPECT_TRUE(error.matches(SqlError::quark(), 30028));
    EXPECT_EQ(error.what(), std::string("bad type"));
  }
  const SqlError wrapped(g_error_new_literal(SqlError::quark(), 10000, "server"));
  EXPECT_EQ(wrapped.code(), SqlError::Code::MYSQL_ERROR_START);
}

TEST(SqlErrorTest, CodesHaveNamesAndNicksAtRunTime) {
  const GType type = SqlError::get_type();
  EXPECT_EQ(type, SqlError::get_type());
  EXPECT_STREQ(g_type_name(type), "OrvandelVossaExceptionsSqlError");
  // The reference keeps the value table loaded; the entries looked up below point into it, so it
  // is released only after the last one is used.
  auto* klass = static_cast<GEnumClass*>(g_type_class_ref(type));
  EXPECT_EQ(klass->n_values, 38u);

  struct Case {
    int value;
    const char* name;
    const char* nick;
  };
  const Case cases[] = {
      {0, "APP_ERROR_START", "app-error-start"},
      {1, "CRYPTOGRAPHY", "cryptography"},
      {10000, "MYSQL_ERROR_START", "mysql-error-start"},
      {20000, "POSTGRESQL_ERROR_START", "postgresql-error-start"},
      {30000, "SQLITE_ERROR_START", "sqlite-error-start"},
      {30001, "UNKNOWN", "unknown"},
      {30015, "CAN_NOT_OPEN", "can-not-open"},
      {30023, "NOLFS", "nolfs"},
      {30028, "DATA_TYPE", "data-type"},
      {30033, "MISSING_PARAMETER", "missing-parameter"},
  };
  for (const auto& c : cases) {
    const GEnumValue* by_nick = g_enum_get_value_by_nick(klass, c.nick);
    ASSERT_NE(by_nick, nullptr) << c.nick;
    EXPECT_EQ(by_nick->value, c.value);
    EXPECT_EQ(by_nick->value_name, std::string("ORVANDEL_VOSSA_EXCEPTIONS_SQL_ERROR_") + c.name);
    // The same pointer is expected, not just an equal value: the lookup by number stops at the
    // first match, so no earlier entry may share the code.
    EXPECT_EQ(g_enum_get_value(klass, c.value), by_nick);
  }
  g_type_class_unref(klass);
}

}  // namespace
}  // namespace sql_error_test
