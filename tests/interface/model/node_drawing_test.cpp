// The drawing of every node kind against reference pictures, and the geometry of line ends, off
// screen. ORVANDEL_UPDATE_REFERENCES=1 writes the references anew (look at them before committing).
#include <cairo.h>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gdkmm/pixbuf.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtkmm/init.h>

#include "interface/model/image.hpp"
#include "interface/model/line.hpp"
#include "interface/model/line_style.hpp"
#include "interface/model/node.hpp"
#include "interface/model/style.hpp"
#include "interface/model/table.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"

namespace node_drawing_test {
namespace {

using namespace orvandel::interface::model;
using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// The wrappers of pictures and layouts, which need no display.
class Wrappers : public ::testing::Environment {
public:
  // Registers gtkmm's wrapper types before the first test; sample() creates a Gdk::Pixbuf through
  // them.
  void SetUp() override { Gtk::init_gtkmm_internals(); }
};
// Runs during static initialisation, because an environment has to be registered before the tests
// start. GoogleTest takes ownership of the object and deletes it, so nothing here may.
const auto* const wrappers = ::testing::AddGlobalTestEnvironment(new Wrappers());

// A sample stands at 20,20 and a table is 200 x 230, so it ends at 220,250 and its handles still
// fit. Changing this number makes every stored reference count as wholly different.
constexpr int SIZE = 280;

// With white off the surface stays transparent, so a pixel's alpha tells whether the node painted
// there.
SurfacePtr render(Node& node, int width = SIZE, int height = SIZE, bool white = true) {
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy);
  cairo_t* cr = cairo_create(surface.get());
  if (white) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
  }
  node.draw(cr, 0, 0);
  // A cairo error sticks to its context and turns later drawing into nothing, so one check after
  // the draw covers all of its calls.
  EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
  cairo_destroy(cr);
  // Cairo requires a flush before the pixel memory is read directly, as pixel() does.
  cairo_surface_flush(surface.get());
  return surface;
}

struct Pixel {
  int r, g, b, a;
};

// Reads an ARGB32 word, alpha in the top byte and colours already multiplied by it. The stride
// counts bytes, so it is added before the cast to 32-bit words. There is no range check: x and y
// must lie inside the surface.
Pixel pixel(cairo_surface_t* surface, int x, int y) {
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const auto* p = reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface)) + x;
  return {static_cast<int>((*p >> 16) & 0xff), static_cast<int>((*p >> 8) & 0xff), static_cast<int>(*p & 0xff),
          static_cast<int>(*p >> 24)};
}

// Whether any pixel within one of (x, y) is painted.
bool painted_near(cairo_surface_t* surface, double x, double y) {
  // The casts drop the fraction, so 111.85,43.53 looks at columns 110 to 112 and rows 42 to 44.
  // Points must keep at least one pixel away from the border.
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      if (pixel(surface, static_cast<int>(x) + dx, static_cast<int>(y) + dy).a > 0) return true;
  return false;
}

// Builds a node with enough content to have something to draw. The content is fixed, since the
// references were drawn from it: a change here calls for new pictures.
NodePtr sample(NodeKind kind) {
  auto node = Node::factory_model(kind);
  node->initialize(nullptr, 20, 20);
  node->set_name("Sample " + node_kind_to_string(kind));
  if (auto* table = dynamic_cast<Table*>(node.get())) {
    const std::vector<std::tuple<const char*, int, const char*, bool>> columns = {
        {"id", 7, "bigint", true}, {"title", 24, "varchar", false}, {"price", 0, "decimal", false}};
    for (const auto& [name, type, raw, key] : columns) {
      auto column = orvandel::model::meta::MetaColumn::create_with_type(name, type, raw);
      // Only the varchar column gets a length, 64; the other two get 0.
      column->set_length(type == 24 ? 64 : 0);
      column->set_is_primary_key(key);
      table->get_meta()->get_columns().push_back(column);
    }
  }
  // A relation starts without points, so it needs one to have a far end.
  if (kind == NodeKind::RELATION) static_cast<Line*>(node.get())->append_point(240, 200);
  if (auto* image = dynamic_cast<Image*>(node.get())) {
    auto picture = Gdk::Pixbuf::create(Gdk::Colorspace::RGB, false, 8, 40, 20);
    // The colour is packed as red, green, blue, alpha: 33, 66, cc in hexadecimal, and opaque.
    picture->fill(0x3366ccff);
    image->set_pixbuf(picture);
  }
  return node;
}

std::string reference_path(const std::string& name) {
  return std::string(ORVANDEL_SOURCE_DIR) + "/tests/interface/model/reference/" + name + ".png";
}

// The share of pixels whose channels differ by more than a text's antialiasing may.
double difference(cairo_surface_t* actual, cairo_surface_t* expected) {
  // Another size counts as fully different, which also keeps the loop from reading past a smaller
  // picture.
  if (cairo_image_surface_get_width(expected) != SIZE || cairo_image_surface_get_height(expected) != SIZE) return 1;
  int differing = 0;
  for (int y = 0; y < SIZE; ++y)
    for (int x = 0; x < SIZE; ++x) {
      const Pixel a = pixel(actual, x, y), b = pixel(expected, x, y);
      // One channel is enough: 200 against 136 still passes, 200 against 135 counts the pixel.
      if (std::abs(a.r - b.r) > 64 || std::abs(a.g - b.g) > 64 || std::abs(a.b - b.b) > 64 || std::abs(a.a - b.a) > 64)
        ++differing;
    }
  return static_cast<double>(differing) / (SIZE * SIZE);
}

TEST(NodeDrawing, EveryKindMatchesItsReference) {
  // Being set is what counts, not the value: even 0 or an empty text rewrites the references.
  const bool update = std::getenv("ORVANDEL_UPDATE_REFERENCES") != nullptr;
  for (int value = 0; value <= 20; ++value) {
    const auto kind = static_cast<NodeKind>(value);
    const std::string name = node_kind_to_string(kind);
    auto node = sample(kind);
    // Focused, so the handles are part of the picture.
    node->set_mode(NodeMode::FOCUSED);
    SurfacePtr actual = render(*node);
    if (update) {
      ASSERT_EQ(cairo_surface_write_to_png(actual.get(), reference_path(name).c_str()), CAIRO_STATUS_SUCCESS);
      // Nothing is compared while updating, so such a run passes whatever was drawn.
      continue;
    }
    SurfacePtr expected(cairo_image_surface_create_from_png(reference_path(name).c_str()), cairo_surface_destroy);
    // Cairo answers a missing or unreadable file with an error surface, not null, so the status
    // has to be checked before any pixel is read.
    ASSERT_EQ(cairo_surface_status(expected.get()), CAIRO_STATUS_SUCCESS) << "no reference for " << name;
    const double share = difference(actual.get(), expected.get());
    // Of 280 x 280 = 78400 pixels, 392 may differ; from 393 on the drawn picture is kept for
    // comparison by eye.
    if (share > 0.005) {
      const std::string folder = std::string(ORVANDEL_BINARY_DIR) + "/test-artifacts";
      g_mkdir_with_parents(folder.c_str(), 0755);
      cairo_surface_write_to_png(actual.get(), (folder + "/model-" + name + ".png").c_str());
    }
    EXPECT_LE(share, 0.005) << name << " differs from its reference in " << share * 100 << "% of its pixels";
  }
}

TEST(NodeDrawing, NodesOfNoSizeDrawNothingAndBreakNothing) {
  for (int value = 0; value <= 20; ++value) {
    auto node = sample(static_cast<NodeKind>(value));
    if (dynamic_cast<Line*>(node.get())) continue;
    node->set_width(0);
    node->set_height(0);
    // A stroke with a width could still leave marks around a frame of no size.
    node->get_style().set_line_width(0);
    // The 60 x 60 surface holds the node's corner at 20,20. render() also checks the cairo status,
    // so a scale by zero would fail here even with nothing painted.
    SurfacePtr surface = render(*node, 60, 60, false);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) ASSERT_EQ(pixel(surface.get(), x, y).a, 0) << node_kind_to_string(node->get_kind());
  }
}

TEST(NodeDrawing, OpenEndsPointBackAlongTheLine) {
  auto line = Line::create();
  // The kind comes before initialize(), which lays out the points by kind: here from 100,50 to
  // 300,50.
  line->set_kind(NodeKind::HORIZONTAL);
  line->initialize(nullptr, 100, 50);
  line->get_style().set_line_width(1);
  SurfacePtr surface = render(*line, 400, 100, false);
  // The begin head opens toward the line's far end, the end head mirrors it.
  EXPECT_TRUE(painted_near(surface.get(), 111.85, 43.53));
  // Each arm reaches 11.85 along the line and 6.47 to the side, about 13.5 pixels at half a
  // radian; at the far end 300 - 11.85 gives 288.15.
  EXPECT_TRUE(painted_near(surface.get(), 111.85, 56.47));
  EXPECT_TRUE(painted_near(surface.get(), 288.15, 43.53));
  EXPECT_TRUE(painted_near(surface.get(), 288.15, 56.47));
  EXPECT_FALSE(painted_near(surface.get(), 111.85, 38));
  // Beyond the start at x 100, where a head opening the wrong way would paint.
  EXPECT_FALSE(painted_near(surface.get(), 88, 43.5));
}

TEST(NodeDrawing, CrowsFeetSpreadToTheEndAndTheirCirclesHideTheLine) {
  auto line = Line::create();
  line->set_kind(NodeKind::HORIZONTAL);
  line->initialize(nullptr, 100, 50);
  line->set_arrow_begin(ArrowKind::ZERO_MANY);
  line->set_arrow_end(ArrowKind::ZERO_MANY);
  SurfacePtr surface = render(*line, 400, 100, false);
  // The toes end level with the line's end at x 300, 7.1 pixels above and below y 50.
  EXPECT_TRUE(painted_near(surface.get(), 300, 42.9));
  EXPECT_TRUE(painted_near(surface.get(), 300, 57.1));
  EXPECT_FALSE(painted_near(surface.get(), 300, 38));
  // The circle 7 pixels back from the foot is white over the blue line.
  const Pixel centre = pixel(surface.get(), 282, 50);
  EXPECT_EQ(centre.r, 255);
  EXPECT_EQ(centre.b, 255);
  EXPECT_EQ(centre.a, 255);
  // Halfway along, away from both feet, the line's own blue shows that white at the circle is no
  // accident.
  const Pixel line_middle = pixel(surface.get(), 200, 50);
  EXPECT_LT(line_middle.r, 64);
  EXPECT_GT(line_middle.b, 128);
}

TEST(NodeDrawing, AStyleOfHalfOpacityHalvesTheFrameButNotTheHandles) {
  auto node = Node::create();
  node->initialize(nullptr, 20, 20);
  node->get_style().set_opacity(50);
  node->set_mode(NodeMode::FOCUSED);
  SurfacePtr surface = render(*node, 260, 280, false);
  // Half of 255 is 127.5, hence 128 with a little room for rounding.
  EXPECT_NEAR(pixel(surface.get(), 100, 20).a, 128, 3);  // the frame's top edge
  // The node spans 20 to 220 across and 20 to 250 down, so its right middle handle is centred on
  // 220,135.
  EXPECT_EQ(pixel(surface.get(), 220, 135).a, 255);      // inside the right middle handle
}

TEST(NodeDrawing, ABrokenDashDrawsSolidInsteadOfStoppingTheFrame) {
  auto node = Node::create();
  node->initialize(nullptr, 20, 20);
  // Cairo refuses a dash whose lengths are all zero and puts the context in an error state, which
  // would lose the rest of the drawing and fail the check in render().
  node->get_style().get_line_dash().set_pattern({0, 0});
  SurfacePtr surface = render(*node, 260, 280, false);
  EXPECT_GT(pixel(surface.get(), 100, 20).a, 0);
}

}  // namespace
}  // namespace node_drawing_test
