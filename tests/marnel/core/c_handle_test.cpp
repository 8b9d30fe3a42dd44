/*
 * Checks the ownership rules of the handle types from outside, by counting calls of a free
 * function, references on a GObject, and runs of a callback or slot. The holders live in an inner
 * block, so their destructors have run before the last checks.
 */
#include "marnel/core/c_handle.hpp"

#include <utility>

#include <gtest/gtest.h>
#include <sigc++/signal.h>

namespace c_handle_test {
namespace {

using orvandel::model::core::CHandle;
using orvandel::model::core::GObjectPtr;
using orvandel::model::core::ScopedConnection;
using orvandel::model::core::SourceHandle;

// A plain GObject that says when it is finalised.
struct Probe {
  // The new object starts with one reference, which a test must adopt or drop by hand. The weak
  // reference stores the address of finalized, so the Probe must not move and must outlive the
  // object.
  Probe() : object(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr))) {
    g_object_weak_ref(
        object, [](gpointer data, GObject*) { *static_cast<bool*>(data) = true; }, &finalized);
  }
  // The flag is tested first because the pointer dangles once the object is finalised.
  guint refs() const { return finalized ? 0u : object->ref_count; }

  GObject* object;
  bool finalized = false;
};

int freed = 0;
void count_free(int* value) {
  ++freed;
  delete value;
}

TEST(CHandle, FreesWithTheLibraryFunctionOnce) {
  freed = 0;
  {
    CHandle<int, count_free> handle(new int(3));
    // Of the three handles, only this one owns the value at the end; the moved-from and the empty
    // one must free nothing.
    CHandle<int, count_free> moved(std::move(handle));
    EXPECT_EQ(*moved, 3);
    CHandle<int, count_free> none;
  }
  EXPECT_EQ(freed, 1);
}

TEST(GObjectPtr, CopiesMovesAndAssignsKeepTheCountRight) {
  Probe probe;
  {
    auto first = GObjectPtr<GObject>::adopt(probe.object);
    EXPECT_EQ(probe.refs(), 1u);
    GObjectPtr<GObject> copy(first);
    EXPECT_EQ(probe.refs(), 2u);

    GObjectPtr<GObject> assigned;
    assigned = first;
    EXPECT_EQ(probe.refs(), 3u);
    // Assigning a holder of the same object must not drop the last reference on the way.
    assigned = copy;
    EXPECT_EQ(probe.refs(), 3u);

    GObjectPtr<GObject> moved(std::move(copy));
    EXPECT_FALSE(copy);
    EXPECT_EQ(probe.refs(), 3u);
    moved = std::move(assigned);  // drops moved's own reference, takes assigned's
    EXPECT_EQ(probe.refs(), 2u);
    EXPECT_EQ(moved.get(), probe.object);
  }
  EXPECT_TRUE(probe.finalized);
}

TEST(GObjectPtr, SelfAssignmentKeepsTheOnlyReference) {
  Probe probe;
  {
    auto only = GObjectPtr<GObject>::adopt(probe.object);
    auto& same = only;
    // With a count of 1, an assignment that dropped the old reference before taking the new one
    // would finalise the object.
    only = same;
    EXPECT_EQ(probe.refs(), 1u);
    only = std::move(same);
    EXPECT_EQ(probe.refs(), 1u);
    EXPECT_EQ(only.get(), probe.object);
  }
  EXPECT_TRUE(probe.finalized);
}

TEST(GObjectPtr, ShareAddsAReferenceAndReleaseHandsItOver) {
  Probe probe;
  {
    auto shared = GObjectPtr<GObject>::share(probe.object);
    EXPECT_EQ(probe.refs(), 2u);
    GObjectPtr<GObject> other = GObjectPtr<GObject>::share(probe.object);
    other = GObjectPtr<GObject>();  // assigning an empty holder drops the reference
    EXPECT_EQ(probe.refs(), 2u);
    GObject* raw = shared.release();
    EXPECT_FALSE(shared);
    // The released reference is now the caller's to drop, which takes the count from 2 to 1.
    g_object_unref(raw);
  }
  EXPECT_EQ(probe.refs(), 1u);
  g_object_unref(probe.object);
  EXPECT_TRUE(probe.finalized);
}

TEST(SourceHandle, DestroysTheSourceSoItNeverDispatches) {
  int calls = 0;
  {
    SourceHandle source(g_idle_source_new());
    g_source_set_callback(
        source.get(),
        [](gpointer data) -> gboolean {
          ++*static_cast<int*>(data);
          return G_SOURCE_CONTINUE;
        },
        &calls, nullptr);
    // The context keeps its own reference to an attached source, so dropping ours would not stop
    // it; it has to be destroyed.
    g_source_attach(source.get(), nullptr);
  }
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(calls, 0);
}

TEST(ScopedConnection, DisconnectsAtScopeEndAndOnReassignment) {
  sigc::signal<void()> signal;
  int first = 0;
  int second = 0;
  {
    ScopedConnection held = signal.connect([&] { ++first; });
    signal.emit();
    held = signal.connect([&] { ++second; });
    signal.emit();
    ScopedConnection moved(std::move(held));
    EXPECT_FALSE(held.connected());
    EXPECT_TRUE(moved.connected());
    signal.emit();
  }
  signal.emit();
  // Four emits: the first reaches the first slot, the next two the second slot, and the last
  // nobody.
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
}

}  // namespace
}  // namespace c_handle_test
