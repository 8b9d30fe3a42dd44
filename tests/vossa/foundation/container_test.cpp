/*
 * Checks how the container turns a type into an object: through a registered mapping, factory or
 * instance, or by building an unregistered class itself. Small interfaces and classes serve as
 * keys and implementations, and Consumer shows how services reach construct properties. Each
 * Container test makes its own container, while the Services test at the end works on state shared
 * by the whole process.
 */
#include "vossa/foundation/container.hpp"

#include <gtest/gtest.h>

#include "vossa/foundation/services.hpp"

namespace container_test {
namespace {

using orvandel::model::core::ClassBuilder;
using orvandel::model::core::ClassInfo;
using orvandel::model::core::Object;
using orvandel::vossa::foundation::Container;

// Not derived from Object, so the container has nothing to build from this type alone; without a
// registration, resolving it gives null.
struct IGreeter {
  virtual ~IGreeter() = default;
  virtual std::string greet() const = 0;
};

struct IOther {
  virtual ~IOther() = default;
};

int g_created = 0;

struct Alpha : Object, IGreeter {
  ORVANDEL_OBJECT_CLASS
  Alpha() { ++g_created; }
  std::string greet() const override { return "alpha"; }
};
// The description is a function-local static, built on the first call and shared by later ones;
// the same pattern serves the other test classes.
const ClassInfo& Alpha::class_info() {
  static const ClassInfo info = ClassBuilder<Alpha>("TestAlpha").build();
  return info;
}

struct Beta : Object, IGreeter {
  ORVANDEL_OBJECT_CLASS
  std::string greet() const override { return "beta"; }
};
const ClassInfo& Beta::class_info() {
  static const ClassInfo info = ClassBuilder<Beta>("TestBeta").build();
  return info;
}

struct SubAlpha : Alpha {
  ORVANDEL_OBJECT_CLASS
};
const ClassInfo& SubAlpha::class_info() {
  // The second template argument names the parent class, which makes this type derive from Alpha
  // for the object model too.
  static const ClassInfo info = ClassBuilder<SubAlpha, Alpha>("TestSubAlpha").build();
  return info;
}

// Receives the greeter service through a construct property, and nothing for a property whose
// type only derives from a registered key.
struct Consumer : Object {
  ORVANDEL_OBJECT_CLASS
  std::shared_ptr<IGreeter> m_greeter;
  std::shared_ptr<SubAlpha> m_sub;
  std::shared_ptr<IOther> m_other;
  // Not a service at all: the container has to leave such a property at its initial value.
  int m_plain = 7;
};
const ClassInfo& Consumer::class_info() {
  static const ClassInfo info = ClassBuilder<Consumer>("TestConsumer")
                                    .construct("greeter", &Consumer::m_greeter)
                                    .construct("sub", &Consumer::m_sub)
                                    .construct("other", &Consumer::m_other)
                                    .construct("plain", &Consumer::m_plain)
                                    .build();
  return info;
}

TEST(Container, TypeMappingYieldsOneObject) {
  auto container = Container::create();
  container->register_type<IGreeter, Alpha>();
  auto first = container->resolve<IGreeter>();
  auto second = container->resolve<IGreeter>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->greet(), "alpha");
  EXPECT_TRUE(container->has<IGreeter>());
}

TEST(Container, KeptInstanceWinsOverLaterRegistrations) {
  auto container = Container::create();
  container->register_type<IGreeter, Alpha>();
  // Resolving before the next registrations is essential: it creates the object that the later
  // mapping and factory must not displace.
  auto kept = container->resolve<IGreeter>();
  container->register_type<IGreeter, Beta>();
  bool factory_called = false;
  container->register_factory<IGreeter>([&](auto&) {
    factory_called = true;
    return std::make_shared<Beta>();
  });
  EXPECT_EQ(container->resolve<IGreeter>(), kept);
  EXPECT_FALSE(factory_called);
}

TEST(Container, ImplementationTypeIsNotAKey) {
  auto container = Container::create();
  container->register_type<IGreeter, Alpha>();
  auto through_interface = container->resolve<IGreeter>();
  EXPECT_FALSE(container->has<Alpha>());
  // Alpha is known only as the implementation behind IGreeter, so asking for it by its own type
  // builds a second, separate object, which is then kept under that key.
  auto alpha = container->resolve<Alpha>();
  ASSERT_NE(alpha, nullptr);
  // The cast selects the IGreeter part of the Alpha object, so both pointers refer to the same
  // kind of subobject and differ only if the objects do.
  EXPECT_NE(static_cast<IGreeter*>(alpha.get()), through_interface.get());
  EXPECT_EQ(container->resolve<Alpha>(), alpha);
}

TEST(Container, UnregisteredInterfaceIsNullAndUnregisteredClassIsBuilt) {
  auto container = Container::create();
  EXPECT_EQ(container->resolve<IGreeter>(), nullptr);
  EXPECT_FALSE(container->has<IGreeter>());
  EXPECT_FALSE(container->has<Beta>());
  auto beta = container->resolve<Beta>();
  ASSERT_NE(beta, nullptr);
  // A class built on demand is kept like a registered one: the second call returns the same
  // object, and has() now answers true.
  EXPECT_EQ(container->resolve<Beta>(), beta);
  EXPECT_TRUE(container->has<Beta>());
}

TEST(Container, FactoryIsCalledOnceAndNullIsKept) {
  auto container = Container::create();
  int calls = 0;
  container->register_factory<IGreeter>([&](auto&) {
    ++calls;
    // A null from the factory counts as its answer. It is remembered, so the second resolve gives
    // null without another call.
    return std::shared_ptr<Object>();
  });
  EXPECT_EQ(container->resolve<IGreeter>(), nullptr);
  EXPECT_EQ(container->resolve<IGreeter>(), nullptr);
  EXPECT_EQ(calls, 1);
}

TEST(Container, ConstructPropertiesReceiveServicesOfTheirExactType) {
  auto container = Container::create();
  container->register_type<IGreeter, Beta>();
  container->register_type<Alpha, Alpha>();  // SubAlpha only derives from this key
  auto consumer = container->resolve<Consumer>();
  ASSERT_NE(consumer, nullptr);
  ASSERT_NE(consumer->m_greeter, nullptr);
  EXPECT_EQ(consumer->m_greeter->greet(), "beta");
  EXPECT_EQ(consumer->m_greeter, container->resolve<IGreeter>());
  // Alpha is registered, but the property has type SubAlpha, and a service is passed only where
  // the types match exactly. IOther has no registration at all, so it stays null as well.
  EXPECT_EQ(consumer->m_sub, nullptr);
  EXPECT_EQ(consumer->m_other, nullptr);
  EXPECT_EQ(consumer->m_plain, 7);
}

TEST(Container, RegisteredInstanceIsReturnedItself) {
  auto container = Container::create();
  auto mine = std::make_shared<Alpha>();
  container->register_instance<IGreeter>(mine);
  // Addresses are compared to show that the caller's own object comes back, not a copy or a new
  // Alpha.
  EXPECT_EQ(container->resolve<IGreeter>().get(), static_cast<IGreeter*>(mine.get()));
  auto consumer = container->resolve<Consumer>();
  EXPECT_EQ(consumer->m_greeter.get(), static_cast<IGreeter*>(mine.get()));
}

TEST(Services, GetBeforeInitializeIsNullThenFacadeForwards) {
  // The facade is process-wide: this is the only test that touches it before initialize.
  if (!orvandel::vossa::foundation::Services::container()) {
    EXPECT_EQ(orvandel::vossa::foundation::Services::get<Beta>(), nullptr);
  }
  orvandel::vossa::foundation::Services::initialize();
  // The repeated call checks that initializing twice is tolerated and leaves a facade that still
  // accepts registrations.
  orvandel::vossa::foundation::Services::initialize();
  orvandel::vossa::foundation::Services::register_type<IGreeter, Alpha>();
  auto a = orvandel::vossa::foundation::Services::get<IGreeter>();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, orvandel::vossa::foundation::Services::get<IGreeter>());
}

}  // namespace
}  // namespace container_test
