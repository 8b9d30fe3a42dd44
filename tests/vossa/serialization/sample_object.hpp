/*
 * Defines Sample, the object that the clone and JSON tests share. Its class_info() ties a name to
 * a getter and setter or to a field, and the code under test reaches the members through that
 * description. A member added to the class alone thus stays unseen until it is registered there
 * too. The order of registration is also the order in which the JSON members are written, and a
 * test compares that text literally.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include <glibmm/datetime.h>

#include "marnel/core/object.hpp"
#include "vossa/contracts/iclonable.hpp"
#include "vossa/contracts/serialization/ijson_serializer.hpp"

namespace orvandel::tests {

// Has a negative value and a gap, so the number itself must be carried and not a position in the
// list.
enum class Shade { LIGHT = 0, DARK = 2, NEGATIVE = -3 };
// HIGH is the top bit of 32, which turns negative if it passes through a signed int.
enum class Mode : unsigned { BOLD = 1u, ITALIC = 4u, HIGH = 0x80000000u };

}  // namespace orvandel::tests

// Marks Mode as a set of flags that may be combined. A specialization must stand in a namespace
// enclosing its template, hence the break in orvandel::tests, and it must come before class_info()
// below first uses Mode.
template <> struct orvandel::model::core::is_flags<orvandel::tests::Mode> : std::true_type {};

namespace orvandel::tests {

// One writable property of every value kind, a construct property, a read-only property and two
// read-only containers.
class Sample : public model::core::Object,
               public vossa::contracts::serialization::IJsonSerializer,
               public vossa::contracts::IClonable {
  ORVANDEL_OBJECT_CLASS
public:
  // These lines supply the get_ and set_ pairs named in class_info(). long and long long are
  // separate C++ types even where both have 64 bits, so each has its own property.
  ORVANDEL_PROPERTY(bool, flag)
  ORVANDEL_PROPERTY(signed char, small)
  ORVANDEL_PROPERTY(unsigned char, byte)
  ORVANDEL_PROPERTY(int, count)
  ORVANDEL_PROPERTY(unsigned, ucount)
  ORVANDEL_PROPERTY(long, lcount)
  ORVANDEL_PROPERTY(unsigned long, ulcount)
  ORVANDEL_PROPERTY(long long, big)
  ORVANDEL_PROPERTY(unsigned long long, ubig)
  ORVANDEL_PROPERTY(Shade, shade)
  ORVANDEL_PROPERTY(Mode, mode)
  ORVANDEL_PROPERTY(float, ratio)
  ORVANDEL_PROPERTY(double, line_width)
  ORVANDEL_PROPERTY(std::string, label)
  ORVANDEL_PROPERTY(std::vector<std::string>, tags)
  ORVANDEL_PROPERTY(std::shared_ptr<model::core::Object>, related)

public:
  const Glib::DateTime& get_stamp() const { return m_stamp; }
  void set_stamp(const Glib::DateTime& value) { m_stamp = value; }
  const std::string& get_serial() const { return m_serial; }

  // The fields are public so that tests can set what has no setter, such as the owner, the serial
  // and the containers.
  std::string m_owner;
  // Tests expect this very text after cloning and reading, as proof that the serial was not
  // overwritten.
  std::string m_serial = "read-only";
  Glib::DateTime m_stamp;
  std::vector<std::string> m_notes;
  std::map<std::string, int> m_counts;
};

// Inline because several test sources include this header. The static is built once, on the first
// call.
inline const model::core::ClassInfo& Sample::class_info() {
  // A property given without a setter, like "serial", is read-only. "line-width" is registered
  // with a dash, while its accessors use an underscore.
  static const model::core::ClassInfo info =
      model::core::ClassBuilder<Sample>("OrvandelTestsSample")
          .construct("owner", &Sample::m_owner)
          .property("flag", &Sample::get_flag, &Sample::set_flag)
          .property("small", &Sample::get_small, &Sample::set_small)
          .property("byte", &Sample::get_byte, &Sample::set_byte)
          .property("count", &Sample::get_count, &Sample::set_count)
          .property("ucount", &Sample::get_ucount, &Sample::set_ucount)
          .property("lcount", &Sample::get_lcount, &Sample::set_lcount)
          .property("ulcount", &Sample::get_ulcount, &Sample::set_ulcount)
          .property("big", &Sample::get_big, &Sample::set_big)
          .property("ubig", &Sample::get_ubig, &Sample::set_ubig)
          .property("shade", &Sample::get_shade, &Sample::set_shade)
          .property("mode", &Sample::get_mode, &Sample::set_mode)
          .property("ratio", &Sample::get_ratio, &Sample::set_ratio)
          .property("line-width", &Sample::get_line_width, &Sample::set_line_width)
          .property("label", &Sample::get_label, &Sample::set_label)
          .property("stamp", &Sample::get_stamp, &Sample::set_stamp)
          .property("tags", &Sample::get_tags, &Sample::set_tags)
          .property("related", &Sample::get_related, &Sample::set_related)
          .property("serial", &Sample::get_serial)
          .container("notes", &Sample::m_notes)
          .container("counts", &Sample::m_counts)
          .build();
  return info;
}

}  // namespace orvandel::tests
