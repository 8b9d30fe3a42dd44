#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "interface/model/content_tree.hpp"

namespace orvandel::interface::model {

// Parses a large content document beside the calling thread. A scan that follows only strings and
// nesting finds the elements of the root object's array members and cuts them into runs; a kept
// thread parses the runs in order, each element straight from the text, and the calling thread gets
// the elements in document order as soon as their run is parsed, while later runs are still being
// parsed; rather than wait for a run, the calling thread parses the last runs not yet taken. The
// values handed on live until the call returns.
//
// `on_root` gets the root object with its arrays emptied (its other members as written), then
// `on_element` every element of every array member, in order. False when the document is small,
// not in the plain form this handles (not an object, repeated member names) or a run does not
// parse: the caller then drops what it got and parses the whole text, for the parser's own error.
bool parse_content_in_pieces(std::string_view text, const std::function<void(ContentValue root)>& on_root,
                             const std::function<void(ContentValue element)>& on_element);
// The same, with `work` done on each element off the calling thread once its run is parsed; what it
// gives goes to `on_element` with the element (null when it threw).
using ElementWork = std::function<std::shared_ptr<void>(ContentValue element)>;
bool parse_content_in_pieces(
    std::string_view text, const std::function<void(ContentValue root)>& on_root,
    const std::function<void(ContentValue element, const std::shared_ptr<void>& done)>& on_element,
    const ElementWork& work);

}  // namespace orvandel::interface::model
