/*
 * Turns a list of nodes into a JSON document and back. Writing goes through to_text(), where each
 * node adds its own object to a shared builder. Reading goes through read_text(), which tries a
 * parser that works in pieces, then a plain reader, then json-glib, and hands each element to
 * read_node(). Callers' lists are extended only after a document was read as a whole. Copying a
 * node takes the same save and read steps without the detour through text.
 */
#include "interface/model/serialization.hpp"

#include <algorithm>
#include <limits>

#include <glibmm/error.h>
#include <glibmm/fileutils.h>
#include <glibmm/i18n.h>
#include <json-glib/json-glib.h>

#include "interface/model/canvas.hpp"
#include "interface/model/content_pieces.hpp"
#include "interface/model/image.hpp"
#include "interface/model/json_member.hpp"
#include "marnel/core/regular_file.hpp"
#include "marnel/meta/meta_object.hpp"
#include "vossa/helpers/json_guard.hpp"

namespace orvandel::interface::model {

namespace meta = ::orvandel::model::meta;

namespace {
// Written into each document; the reading functions here do not look at it.
constexpr const char* VERSION = "6.4.1.0301";

template <class T> struct GObjectDeleter {
  void operator()(T* object) const { g_object_unref(object); }
};
template <class T> using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;
}  // namespace

// An empty `source` leaves the member out, which reads back as an empty string. Null entries in
// `nodes` are skipped.
std::string Serialization::to_text(const NodeList& nodes, unsigned indent, const std::string& source) {
  GObjectPtr<JsonBuilder> builder(json_builder_new());
  json_builder_begin_object(builder.get());
  json_builder_set_member_name(builder.get(), "version");
  json_builder_add_string_value(builder.get(), VERSION);
  if (!source.empty()) {
    json_builder_set_member_name(builder.get(), "source");
    json_builder_add_string_value(builder.get(), source.c_str());
  }
  json_builder_set_member_name(builder.get(), "nodes");
  json_builder_begin_array(builder.get());
  for (const auto& node : nodes)
    if (node) node->save(builder.get());
  json_builder_end_array(builder.get());
  json_builder_end_object(builder.get());
  // The caller owns this root and the text from json_generator_to_data(), so both are released by
  // hand; the text is copied into the std::string first.
  JsonNode* root = json_builder_get_root(builder.get());
  GObjectPtr<JsonGenerator> generator(json_generator_new());
  json_generator_set_pretty(generator.get(), TRUE);
  json_generator_set_indent(generator.get(), indent);
  json_generator_set_root(generator.get(), root);
  gchar* data = json_generator_to_data(generator.get(), nullptr);
  std::string text = data ? data : "";
  g_free(data);
  json_node_unref(root);
  return text;
}

// The text is complete before the file is touched, and GLib replaces the file by renaming a
// temporary one, so a failed write leaves the earlier document in place.
void Serialization::save(const NodeList& nodes, const std::string& filename, const std::string& source) {
  Glib::file_set_contents(filename, to_text(nodes, 4, source));
}

std::string Serialization::save_as_text(const NodeList& nodes) { return to_text(nodes, 2); }

NodePtr Serialization::read_node(ContentValue object, Canvas* canvas, const std::string& image_folder,
                                 const std::shared_ptr<::orvandel::model::meta::MetaObject>& ahead) {
  const auto kind = static_cast<NodeKind>(json_member::get_integer(object, "kind").value_or(0));
  NodePtr node = Node::factory_model(kind);
  // The order matters: the folder has to be known before loading resolves a relative picture name,
  // and initialize() sets default sizes that would overwrite loaded ones if it ran later.
  if (auto* image = dynamic_cast<Image*>(node.get())) image->set_base_folder(image_folder);
  node->initialize(canvas, -1, -1);
  // A line without points is kept, though nothing of it shows: it is the user's.
  if (object.is_object()) node->load_ahead(object, ahead);
  return node;
}

NodeList Serialization::read_text(std::string_view text, Canvas* canvas, const std::string& image_folder,
                                  const std::string& name, std::string* source) {
  vossa::helpers::JsonGuard::check(text, name);
  // A large model parses on several threads, its nodes made here while the rest still parses.
  NodeList read;
  std::string root_source;
  const bool pieces = parse_content_in_pieces(
      text, [&](ContentValue root) { root_source = json_member::get_string(root, "source").value_or(""); },
      [&](ContentValue element, const std::shared_ptr<void>& ahead) {
        // The pointer travels through the parser as void; the cast back holds only while the
        // read-ahead callback below delivers a MetaObject.
        if (auto node = read_node(element, canvas, image_folder, std::static_pointer_cast<meta::MetaObject>(ahead)))
          read.push_back(node);
      },
      // The database objects of tables and views are read on the parse threads.
      [](ContentValue element) -> std::shared_ptr<void> {
        return element.is_object() ? Node::read_ahead(element) : nullptr;
      });
  if (pieces) {
    if (source) *source = root_source;
    return read;
  }
  // The attempt in pieces may have made some nodes before it gave up; without this they would
  // appear twice.
  read.clear();

  ContentTree tree;
  auto root = tree.read_plain(text.data(), text.data() + text.size());
  if (!root) {
    // The library reads what the plain reader leaves, and tells what is wrong with it.
    GObjectPtr<JsonParser> parser(json_parser_new());
    GError* error = nullptr;
    if (!vossa::helpers::JsonGuard::load_data(parser.get(), text, name, &error)) throw Glib::Error(error);
    // The parsed root belongs to the parser, which goes at the end of this block, so its content
    // is taken over into `tree`.
    JsonNode* parsed = json_parser_get_root(parser.get());
    if (parsed) root = tree.copy(parsed);
  }
  if (!root || !root->is_object())
    throw Glib::Error(G_FILE_ERROR, G_FILE_ERROR_FAILED, "Load and get root object failed.");
  if (source) *source = json_member::get_string(*root, "source").value_or("");
  // An array under any name is read as nodes, not just "nodes"; members such as "version" and
  // "source" are passed over.
  for (ContentValue member = root->first(); member; member = member.next()) {
    if (!member.is_array()) continue;
    for (ContentValue element = member.first(); element; element = element.next())
      if (auto node = read_node(element, canvas, image_folder)) read.push_back(node);
  }
  return read;
}

std::string Serialization::load(NodeList& nodes, Canvas* canvas, const std::string& filename,
                                const std::string& image_folder) {
  // The text that was read lives until this whole expression ends, so the string_view stays valid
  // throughout load_document().
  return load_document(nodes, canvas, orvandel::model::core::RegularFile::read(filename), image_folder, filename);
}

std::string Serialization::load_document(NodeList& nodes, Canvas* canvas, std::string_view text,
                                         const std::string& image_folder, const std::string& name) {
  std::string source;
  // Reading goes into a separate list, so an exception leaves `nodes` as it was.
  NodeList read = read_text(text, canvas, image_folder, name, &source);
  nodes.insert(nodes.end(), read.begin(), read.end());
  return source;
}

NodePtr Serialization::copy_node(Node& source, Canvas* canvas, const std::string& image_folder) {
  GObjectPtr<JsonBuilder> builder(json_builder_new());
  source.save(builder.get());
  JsonNode* root = json_builder_get_root(builder.get());
  NodePtr copy;
  if (root && JSON_NODE_HOLDS_OBJECT(root)) {
    ContentTree tree;
    // The root may be released only after read_node() is done with it; `copy` stays null when
    // save() produced no object.
    copy = read_node(tree.copy(root), canvas, image_folder);
  }
  if (root) json_node_unref(root);
  // A picture that is in no file yet goes with the copy.
  if (auto* image = dynamic_cast<Image*>(copy.get()))
    if (auto* original = dynamic_cast<Image*>(&source); original && original->get_pixbuf() && !image->get_pixbuf())
      image->set_pixbuf(original->get_pixbuf());
  return copy;
}

void Serialization::load_from_text(NodeList& nodes, Canvas* canvas, const std::string& nodes_json, int x, int y) {
  NodeList read = read_text(nodes_json, canvas, {}, _("The clipboard text"));
  double min_left = std::numeric_limits<double>::max(), min_top = std::numeric_limits<double>::max();
  for (const auto& node : read) {
    min_left = std::min(min_left, node->get_left());
    min_top = std::min(min_top, node->get_top());
  }
  for (const auto& node : read) {
    // The offset within the group is kept: nodes at 40 and 100 with x = 300 go to 300 and 360. The
    // minimum was taken before the first move, so moving one node does not shift the reference for
    // the next.
    if (x != 0) node->set_left(x + (node->get_left() - min_left));
    if (y != 0) node->set_top(y + (node->get_top() - min_top));
  }
  nodes.insert(nodes.end(), read.begin(), read.end());
}

}  // namespace orvandel::interface::model
