// The node factory of the node base: one node class per kind.
#include "interface/model/image.hpp"
#include "interface/model/json_member.hpp"
#include "interface/model/layer.hpp"
#include "interface/model/line.hpp"
#include "interface/model/node.hpp"
#include "interface/model/note.hpp"
#include "interface/model/relation.hpp"
#include "interface/model/shape.hpp"
#include "interface/model/table.hpp"
#include "interface/model/text.hpp"
#include "interface/model/view.hpp"

namespace orvandel::interface::model {

// Never returns null, since a kind without a class of its own still gets a plain node.
std::shared_ptr<Node> Node::factory_model(NodeKind kind) {
  std::shared_ptr<Node> node;
  const int value = static_cast<int>(kind);
  switch (kind) {
    case NodeKind::TABLE: node = Table::create(); break;
    case NodeKind::VIEW: node = View::create(); break;
    case NodeKind::RELATION: node = Relation::create(); break;
    case NodeKind::NOTE: node = Note::create(); break;
    case NodeKind::IMAGE: node = Image::create(); break;
    case NodeKind::LAYER: node = Layer::create(); break;
    case NodeKind::TEXT: node = Text::create(); break;
    default:
      // Lines and shapes each cover a run of kinds, so they are chosen by number: 9 gives a Line,
      // 15 a Shape and 25 a plain Node.
      if (value >= 8 && value <= 10) node = Line::create();
      else if (value >= 11 && value <= 20) node = Shape::create();
      else node = Node::create();
      break;
  }
  // Set for all kinds, because a class that serves several cannot know which one was asked for.
  node->set_kind(kind);
  return node;
}

std::shared_ptr<::orvandel::model::meta::MetaObject> Node::read_ahead(ContentValue object) {
  // Looks only at the "kind" member and builds no node, so it leaves the id counter alone. A
  // missing kind reads as 0, which lies below the range factory_cursor accepts.
  switch (static_cast<NodeKind>(json_member::get_integer(object, "kind").value_or(0))) {
    case NodeKind::TABLE: return Table::read_meta(object);
    case NodeKind::VIEW: return View::read_meta(object);
    default: return nullptr;
  }
}

}  // namespace orvandel::interface::model
