/*
 * Serves a list of members to GTK, exposing only the first `m_shown` of them and wrapping each on
 * first request.
 */
#include "interface/repository/member_list.hpp"

#include <algorithm>

#include "interface/contracts/meta_item.hpp"
#include "marnel/meta/meta_object.hpp"

namespace orvandel::interface::repository {

// Dropping nulls first keeps members and items aligned by index.
MemberList::MemberList(const std::vector<MetaPtr>& members)
    : Glib::ObjectBase("OrvandelRepositoryMemberList"), Gio::ListModel(), Glib::Object() {
  m_members.reserve(members.size());
  for (const auto& member : members)
    if (member) m_members.push_back(member);
  m_items.resize(m_members.size());
}

Glib::RefPtr<MemberList> MemberList::create(const std::vector<MetaPtr>& members) {
  return Glib::make_refptr_for_instance(new MemberList(members));
}

std::size_t MemberList::show_more(std::size_t count) {
  // The shown count never passes the size, so the subtraction cannot wrap. With 50 members, 45
  // shown and a count of 20, 5 come in.
  const std::size_t came = std::min(count, m_members.size() - m_shown);
  if (came == 0) return 0;
  const std::size_t at = m_shown;
  // Listeners read the list during `items_changed`, so the count must grow first.
  m_shown += came;
  items_changed(at, 0, came);
  return came;
}

void MemberList::rebind(const model::meta::MetaObject& member) {
  for (std::size_t i = 0; i < m_shown; ++i)
    if (m_members[i].get() == &member) {
      items_changed(i, 1, 1);
      return;
    }
}

GType MemberList::get_item_type_vfunc() { return Glib::Object::get_base_type(); }

guint MemberList::get_n_items_vfunc() { return m_shown; }

gpointer MemberList::get_item_vfunc(guint position) {
  if (position >= m_shown) return nullptr;
  auto& item = m_items[position];
  // The item is kept, so asking again yields the same object.
  if (!item) item = contracts::MetaItem::create(m_members[position]);
  // The caller owns what it gets.
  item->reference();
  return item->gobj();
}

}  // namespace orvandel::interface::repository
