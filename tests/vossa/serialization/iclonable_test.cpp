/*
 * Checks what IClonable::clone() carries over to the new object. Writable and construct properties
 * are copied by value, an object property keeps pointing to the same object, and containers get
 * their elements added to what the clone's constructor put there. The sample classes describe
 * their members through class_info(), and a class marked abstract there gives null instead of a
 * clone.
 */
#include "vossa/contracts/iclonable.hpp"

#include <gtest/gtest.h>

#include "tests/vossa/serialization/sample_object.hpp"

namespace orvandel::tests::iclonable_test {
namespace {

using model::core::ClassBuilder;
using model::core::ClassInfo;
using model::core::Object;

TEST(Clonable, CopiesPropertiesAndContainers) {
  Sample source;
  source.m_owner = "ada";
  // Differs from the member's initial value, so a copied serial would show up below.
  source.m_serial = "changed";
  source.set_count(12);
  source.set_ubig(1ull << 63);
  source.set_label("text");
  source.set_tags({"a", "b"});
  source.set_stamp(Glib::DateTime::create_now_utc());
  auto related = std::make_shared<Sample>();
  source.set_related(related);
  source.m_notes = {"one", "two", "three"};
  source.m_counts = {{"k", 1}, {"m", 2}};

  auto cloned = std::dynamic_pointer_cast<Sample>(source.clone());
  ASSERT_NE(cloned, nullptr);
  EXPECT_NE(cloned.get(), &source);
  EXPECT_EQ(cloned->m_owner, "ada");
  EXPECT_EQ(cloned->get_count(), 12);
  EXPECT_EQ(cloned->get_ubig(), 1ull << 63);
  EXPECT_EQ(cloned->get_label(), "text");
  EXPECT_EQ(cloned->get_tags(), source.get_tags());
  EXPECT_TRUE(cloned->get_stamp().equal(source.get_stamp()));
  // Compares pointers: the related object is shared by both and not cloned itself.
  EXPECT_EQ(cloned->get_related(), related);
  // A read-only property that is no container is not copied.
  EXPECT_EQ(cloned->get_serial(), "read-only");
  EXPECT_EQ(cloned->m_notes, source.m_notes);
  EXPECT_EQ(cloned->m_counts, source.m_counts);

  // The clone's list is its own.
  cloned->m_notes.push_back("four");
  EXPECT_EQ(source.m_notes.size(), 3u);
}

// Its constructor fills the containers, so the clone already holds entries before the copy.
struct Prefilled : Object, vossa::contracts::IClonable {
  ORVANDEL_OBJECT_CLASS
  Prefilled() : m_list{"first"}, m_map{{"shared", 0}, {"own", 9}} {}
  std::vector<std::string> m_list;
  std::map<std::string, int> m_map;
  std::string m_fixed;
  // -1 means constructed() has not run, 0 that it ran before "fixed" had a value, and 1 that the
  // value was already there.
  int m_constructed_with = -1;
  void constructed() { m_constructed_with = m_fixed.empty() ? 0 : 1; }
};
const ClassInfo& Prefilled::class_info() {
  static const ClassInfo info =
      ClassBuilder<Prefilled>("OrvandelTestsPrefilled")
          .member("fixed", &Prefilled::m_fixed, model::core::READWRITE | model::core::CONSTRUCT_ONLY)
          .container("list", &Prefilled::m_list)
          .container("map", &Prefilled::m_map)
          .build();
  return info;
}

TEST(Clonable, ContainersReceiveElementsThroughTheirOwnInsertion) {
  Prefilled source;
  source.m_fixed = "given";
  source.m_list = {"a", "b"};
  source.m_map = {{"shared", 5}, {"extra", 7}};

  auto cloned = std::dynamic_pointer_cast<Prefilled>(source.clone());
  ASSERT_NE(cloned, nullptr);
  // The construct-only value has to be set before constructed() runs on the clone.
  EXPECT_EQ(cloned->m_constructed_with, 1);
  EXPECT_EQ(cloned->m_fixed, "given");
  // The list is appended to, so "first" stays in front. In the map an equal key takes the source's
  // value, 5 over 0, while "own" keeps its 9.
  EXPECT_EQ(cloned->m_list, (std::vector<std::string>{"first", "a", "b"}));
  EXPECT_EQ(cloned->m_map, (std::map<std::string, int>{{"shared", 5}, {"own", 9}, {"extra", 7}}));
}

// Abstract only by its ClassInfo; C++ can still create one, which lets the test call clone() on
// it.
struct Shape : Object, vossa::contracts::IClonable {
  ORVANDEL_OBJECT_CLASS
};
const ClassInfo& Shape::class_info() {
  static const ClassInfo info = ClassBuilder<Shape>("OrvandelTestsShape").abstract().build();
  return info;
}

TEST(Clonable, AbstractClassGivesNull) { EXPECT_EQ(Shape().clone(), nullptr); }

}  // namespace
}  // namespace orvandel::tests::iclonable_test
