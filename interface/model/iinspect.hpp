#pragma once

#include "interface/model/node.hpp"

namespace orvandel::interface::model {

// A page of the inspector: shows a node and directs later edits at it.
class IInspect {
public:
  virtual ~IInspect() = default;

  virtual void bind(const NodePtr& node) = 0;
  // Lets go of the node: its diagram is no longer shown, and may be gone.
  virtual void release() = 0;
};

}  // namespace orvandel::interface::model
