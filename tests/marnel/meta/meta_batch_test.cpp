#include "marnel/meta/meta_batch.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_view.hpp"

namespace meta_batch_test {
namespace {

using namespace orvandel::model::meta;

std::string name_of(int i) { return "table_" + std::to_string(i); }

// Objects made with a batch share its block, next to one another, and live on after the batch,
// whoever lets them go last and on whatever thread; those beyond its room are made as usual.
TEST(MetaBatch, ObjectsOutliveTheirBatchAndThoseBeyondItsRoomAreMadeAsUsual) {
  constexpr int ROOM = 20000;
  std::vector<std::shared_ptr<MetaObject>> made;
  {
    const auto batch = MetaBatch::for_objects<MetaTable, MetaView>(ROOM);
    for (int i = 0; i < ROOM + 50; ++i) {
      if (i % 7 == 0) made.push_back(MetaView::create_with_names("shop", "shop", name_of(i), &batch));
      else made.push_back(MetaTable::create_with_names("shop", "shop", name_of(i), &batch));
    }
  }
  // Neighbours in one block, not wherever the allocator put them.
  auto gap = reinterpret_cast<std::intptr_t>(made[1].get()) - reinterpret_cast<std::intptr_t>(made[0].get());
  EXPECT_GT(gap, 0);
  EXPECT_LT(gap, 1024);
  for (int i = 0; i < ROOM + 50; ++i) {
    ASSERT_EQ(made[i]->get_name(), name_of(i));
    EXPECT_EQ(made[i]->character(), i % 7 == 0 ? DbObject::VIEW : DbObject::TABLE);
  }

  // The block stays while one object made in it does: the others go first, some on another thread,
  // and the ones made beyond its room after them.
  auto last = made.front();
  std::vector<std::shared_ptr<MetaObject>> beyond(made.begin() + ROOM, made.end());
  std::vector<std::shared_ptr<MetaObject>> elsewhere(made.begin() + ROOM / 2, made.begin() + ROOM);
  made.clear();
  std::thread([gone = std::move(elsewhere)]() mutable { gone.clear(); }).join();
  beyond.clear();
  last->set_comment("still here");
  EXPECT_EQ(last->get_comment(), "still here");
  EXPECT_EQ(last->get_name(), name_of(0));
}

// A few objects are not worth a block of their own: they are made as usual.
TEST(MetaBatch, AFewObjectsAreMadeAsUsual) {
  const auto batch = MetaBatch::for_objects<MetaTable>(3);
  auto table = MetaTable::create_with_names("shop", "shop", "orders", &batch);
  EXPECT_EQ(table->fullname(), "shop.orders");
}

}  // namespace
}  // namespace meta_batch_test
