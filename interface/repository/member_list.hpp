#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <giomm/listmodel.h>
#include <glibmm/object.h>

namespace orvandel::model::meta {
class MetaObject;
}

namespace orvandel::interface::contracts {
class MetaItem;
}

namespace orvandel::interface::repository {

// The members of a classifier node as the tree's list. An item is made only when the view asks for
// it: of a node of 20,000 tables only the rows about the visible ones ever get one. The members
// count in from the front as `show_more` lets them, so that the rows the view makes for them go in
// a few at a time.
// The interface comes first: it must be added to the class before its first instance is made.
class MemberList : public Gio::ListModel, public Glib::Object {
public:
  using MetaPtr = std::shared_ptr<model::meta::MetaObject>;

  // Null members are left out.
  static Glib::RefPtr<MemberList> create(const std::vector<MetaPtr>& members);

  std::size_t shown() const { return m_shown; }
  std::size_t size() const { return m_members.size(); }
  // Lets up to `count` more members in; how many came.
  std::size_t show_more(std::size_t count);
  // Shows the same item again at `member`'s place, so that its row binds anew (a rename).
  void rebind(const model::meta::MetaObject& member);

protected:
  explicit MemberList(const std::vector<MetaPtr>& members);

  GType get_item_type_vfunc() override;
  guint get_n_items_vfunc() override;
  gpointer get_item_vfunc(guint position) override;

private:
  std::vector<MetaPtr> m_members;
  std::vector<Glib::RefPtr<contracts::MetaItem>> m_items;
  std::size_t m_shown = 0;
};

}  // namespace orvandel::interface::repository
