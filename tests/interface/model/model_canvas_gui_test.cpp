// The model page as a person uses it: creating nodes through the commands, selecting, dragging,
// resizing and band-selecting with the pointer, the keys, the clipboard and the context menus.
#include <functional>

#include <adwaita.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm/popovermenu.h>

#include "interface/helpers/key_actions.hpp"
#include "interface/model/image.hpp"
#include "interface/model/line.hpp"
#include "interface/model/model_clipboard.hpp"
#include "interface/model/note.hpp"
#include "interface/model/relation.hpp"
#include "interface/model/table.hpp"
#include "interface/widgets/toolbar.hpp"
#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "tests/interface/model/model_support.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/pictures.hpp"

namespace orvandel::interface::model::model_canvas_gui_test {
namespace {

using Mod = Gdk::ModifierType;
constexpr auto NONE = Mod(0);
constexpr auto BUTTON1 = Mod::BUTTON1_MASK;

class ModelCanvasGui : public tests::ModelPagesTest {
protected:
  // Runs "canvas.<action>" on the page, as its toolbar and menus do.
  static void activate(ModelView& page, const std::string& action) {
    EXPECT_TRUE(tests::ModelPages::activate(page, "canvas." + action)) << action;
  }
  // A click with the primary button: press and release at one place.
  static void click(Canvas& canvas, double x, double y, Mod state = NONE, unsigned button = 1) {
    canvas.press(1, x, y, button, state);
    canvas.release(1, x, y, state);
  }
  static void drag(Canvas& canvas, double x1, double y1, double x2, double y2) {
    canvas.press(1, x1, y1, 1, NONE);
    for (int step = 1; step <= 4; ++step) canvas.motion(x1 + (x2 - x1) * step / 4, y1 + (y2 - y1) * step / 4, BUTTON1);
    canvas.release(1, x2, y2, NONE);
  }
  // Arms `action` and places the node with a click.
  NodePtr create(ModelView& page, const char* action, double x, double y) {
    activate(page, action);
    auto& canvas = page.get_diagram().get_canvas();
    EXPECT_TRUE(canvas.get_create_pending());
    const auto before = *page.get_diagram().get_nodes();
    click(canvas, x, y);
    // The list is kept in z-order: the new node is the one that was not there.
    for (const auto& node : *page.get_diagram().get_nodes())
      if (std::find(before.begin(), before.end(), node) == before.end()) return node;
    return nullptr;
  }
  static std::vector<std::string> names(ModelView& page) {
    std::vector<std::string> result;
    for (const auto& node : *page.get_diagram().get_nodes()) result.push_back(node->get_name());
    return result;
  }
};

TEST_F(ModelCanvasGui, CommandsCreateNodesNamedByKindAndMarkThePage) {
  auto& page = pages->open("Model");
  auto& canvas = page.get_diagram().get_canvas();
  EXPECT_FALSE(page.get_dirty());

  // Arming another kind before the press replaces the pending one; another button places nothing.
  activate(page, "table");
  activate(page, "note");
  canvas.press(1, 40, 40, 3, NONE);
  EXPECT_TRUE(page.get_diagram().get_nodes()->empty());
  click(canvas, 40, 40);
  ASSERT_EQ(page.get_diagram().get_nodes()->size(), 1u);
  EXPECT_NE(std::dynamic_pointer_cast<Note>(page.get_diagram().get_nodes()->front()), nullptr);
  EXPECT_FALSE(canvas.get_create_pending());
  EXPECT_TRUE(page.get_dirty());

  auto first = create(page, "table", 300, 40);
  auto second = create(page, "table", 300, 300);
  create(page, "table", 300, 560);
  second->set_name("Orders");
  create(page, "table", 560, 40);
  EXPECT_EQ(names(page),
            (std::vector<std::string>{"New note 1", "New table 1", "Orders", "New table 3", "New table 3"}));
  auto schema = page.get_diagram().get_dataset()->get_schemas().front();
  EXPECT_EQ(schema->get_name(), "default");
  EXPECT_EQ(schema->get_tables().size(), 4u);
  EXPECT_EQ(first->get_left(), 300);

  // Every shape and line command makes its kind.
  const std::vector<std::pair<const char*, NodeKind>> kinds = {
      {"horizontal", NodeKind::HORIZONTAL}, {"curve", NodeKind::CURVE}, {"ellipse", NodeKind::ELLIPSE},
      {"cloud", NodeKind::CLOUD},           {"text", NodeKind::TEXT},   {"layer", NodeKind::LAYER}};
  for (const auto& [action, kind] : kinds) EXPECT_EQ(create(page, action, 20, 700)->get_kind(), kind) << action;

  // The commands act on the page they are given on, whichever page is in front.
  auto& other = pages->open("Other");
  activate(page, "table");
  EXPECT_TRUE(canvas.get_create_pending());
  EXPECT_FALSE(other.get_diagram().get_canvas().get_create_pending());
}

TEST_F(ModelCanvasGui, ClicksSelectAndControlKeepsTheSelection) {
  auto& page = pages->open("Model");
  auto& canvas = page.get_diagram().get_canvas();
  auto a = create(page, "table", 100, 100);
  auto b = create(page, "table", 400, 100);
  click(canvas, 150, 200);
  EXPECT_EQ(a->get_mode(), 6u);
  EXPECT_EQ(b->get_mode(), 1u);
  // A second click on the only selected node starts editing it.
  click(canvas, 150, 200);
  EXPECT_EQ(a->get_mode(), 14u);
  click(canvas, 450, 200, Mod::CONTROL_MASK);
  EXPECT_EQ(b->get_mode(), 6u);
  EXPECT_TRUE(a->has_mode(NodeMode::FOCUSED));
  click(canvas, 450, 200, Mod::CONTROL_MASK);
  EXPECT_EQ(b->get_mode(), 6u);
  // Empty space resets every node.
  click(canvas, 20, 700);
  EXPECT_EQ(a->get_mode(), 1u);
  EXPECT_EQ(b->get_mode(), 1u);
}

TEST_F(ModelCanvasGui, DragsMoveResizeAndBandSelect) {
  auto& page = pages->open("Model");
  auto& canvas = page.get_diagram().get_canvas();
  auto a = create(page, "table", 100, 100);
  auto b = create(page, "table", 400, 100);
  auto line = std::dynamic_pointer_cast<Line>(create(page, "horizontal", 100, 500));
  int edits = 0;
  page.get_diagram().signal_changed().connect([&] { ++edits; });

  // Dragging the body moves, and tells the page once, when the drag ends.
  click(canvas, 150, 200);
  EXPECT_EQ(edits, 0);
  drag(canvas, 150, 200, 170, 230);
  EXPECT_EQ(a->get_left(), 120);
  EXPECT_EQ(a->get_top(), 130);
  EXPECT_EQ(b->get_left(), 400);
  EXPECT_EQ(edits, 1);

  // Dragging the top-left handle past the opposite corner leaves a positive extent.
  drag(canvas, 120, 130, 420, 430);
  EXPECT_EQ(a->get_width(), 100);
  EXPECT_EQ(a->get_left(), 320);
  EXPECT_EQ(a->get_height(), 70);
  EXPECT_EQ(a->get_top(), 360);

  // A line's handle drags its point.
  click(canvas, 200, 500);
  drag(canvas, 300, 500, 320, 540);
  EXPECT_EQ(line->points_to_string(), "320,540");
  EXPECT_EQ(line->get_left(), 100);

  // A band from bottom right to top left selects what lies wholly inside and drops the rest.
  click(canvas, 200, 500);
  canvas.press(1, 620, 420, 1, NONE);
  canvas.motion(380, 90, BUTTON1);
  EXPECT_TRUE(b->has_mode(NodeMode::FOCUSED));
  EXPECT_FALSE(line->has_mode(NodeMode::FOCUSED));
  EXPECT_FALSE(a->has_mode(NodeMode::FOCUSED));
  canvas.release(1, 380, 90, NONE);
  EXPECT_EQ(edits, 3) << "a band selects and edits nothing";
  tests::GuiTest::save_png(pages->window(), "model-canvas-drags");
}

TEST_F(ModelCanvasGui, KeysMoveDeleteAndEndAPendingCreation) {
  auto& page = pages->open("Model");
  auto& canvas = page.get_diagram().get_canvas();
  auto a = create(page, "table", 100, 100);
  auto b = create(page, "view", 400, 100);
  auto line = std::dynamic_pointer_cast<Line>(create(page, "vertical", 50, 50));
  helpers::KeyActions::press(canvas, "Left");
  EXPECT_EQ(a->get_left(), 100) << "nothing selected: nothing moves";

  click(canvas, 150, 200);
  helpers::KeyActions::press(canvas, "Right");
  helpers::KeyActions::press(canvas, "Down");
  EXPECT_EQ(a->get_left(), 109);
  EXPECT_EQ(a->get_top(), 109);
  // Arrows move a line's anchor alone.
  click(canvas, 50, 150);
  helpers::KeyActions::press(canvas, "Up");
  EXPECT_EQ(line->get_top(), 41);
  EXPECT_EQ(line->points_to_string(), "50,250");
  EXPECT_FALSE(helpers::KeyActions::press(canvas, "<Shift><Control>c")) << "Shift turns the keys off";
  EXPECT_FALSE(helpers::KeyActions::press(canvas, "<Control>Left"));
  EXPECT_EQ(line->get_top(), 41);
  EXPECT_FALSE(helpers::KeyActions::press(canvas, "Escape")) << "nothing pending: the key goes on";

  activate(page, "table");
  EXPECT_TRUE(helpers::KeyActions::press(canvas, "Escape"));
  EXPECT_FALSE(canvas.get_create_pending());

  click(canvas, 450, 200);
  auto schema = page.get_diagram().get_dataset()->get_schemas().front();
  ASSERT_EQ(schema->get_views().size(), 1u);
  helpers::KeyActions::press(canvas, "Delete");
  EXPECT_EQ(page.get_diagram().get_nodes()->size(), 2u);
  EXPECT_TRUE(schema->get_views().empty());
  EXPECT_EQ(std::count(page.get_diagram().get_nodes()->begin(), page.get_diagram().get_nodes()->end(), b), 0);
}

TEST_F(ModelCanvasGui, AlignRestackAndFitTheSelection) {
  auto& page = pages->open("Model");
  auto& canvas = page.get_diagram().get_canvas();
  auto reference = create(page, "table", 100, 100);
  auto other = create(page, "rectangle", 400, 400);  // 100 x 100
  canvas.select_nodes_all();
  canvas.press(1, 150, 150, 1, NONE);  // the reference is the node under the last press
  activate(page, "right");
  EXPECT_EQ(other->get_left(), 200);
  activate(page, "middle");
  EXPECT_EQ(other->get_top(), 165);
  activate(page, "first");
  activate(page, "front");
  EXPECT_EQ(other->get_zindex(), 100);
  activate(page, "last");
  EXPECT_EQ(page.get_diagram().get_nodes()->front()->get_zindex(), 0);

  canvas.select_nodes_inverse();
  EXPECT_FALSE(reference->has_mode(NodeMode::FOCUSED));
  canvas.select_nodes_inverse();
  activate(page, "size");
  EXPECT_LT(reference->get_height(), 230);
}

TEST_F(ModelCanvasGui, ARelationFollowsTheBoxesItJoins) {
  auto& page = pages->open("Model");
  auto& canvas = page.get_diagram().get_canvas();
  auto orders = create(page, "table", 100, 100);
  auto customers = create(page, "table", 500, 100);
  orders->set_name("orders");
  customers->set_name("customers");
  auto relation = Relation::create();
  relation->set_entity_source("orders");
  relation->set_entity_target("customers");
  relation->initialize(&canvas, 0, 0);
  relation->route(*orders, *customers);
  page.get_diagram().get_nodes()->push_back(relation);
  auto ends = [&] {
    const auto& points = relation->get_points();
    return std::vector<double>{relation->get_left(), relation->get_top(), points.back().x, points.back().y};
  };
  ASSERT_EQ(ends(), (std::vector<double>{300, 115, 500, 115}));

  // Moved with the pointer, resized by an edge, moved by a key, aligned.
  click(canvas, 600, 200);
  drag(canvas, 600, 200, 640, 260);
  EXPECT_EQ(ends(), (std::vector<double>{300, 115, 540, 175}));
  click(canvas, 150, 200);
  drag(canvas, 300, 250, 250, 250);
  EXPECT_EQ(orders->get_width(), 150);
  EXPECT_EQ(ends(), (std::vector<double>{250, 115, 540, 175}));
  helpers::KeyActions::press(canvas, "Down");
  EXPECT_EQ(ends(), (std::vector<double>{250, 124, 540, 175}));
  canvas.select_nodes_all();
  canvas.press(1, 150, 200, 1, NONE);
  activate(page, "top");
  EXPECT_EQ(customers->get_top(), 109);
  EXPECT_EQ(ends(), (std::vector<double>{250, 124, 540, 124}));

  // A box moved past the other: the relation leaves from the side that faces it.
  click(canvas, 1000, 1000);
  click(canvas, 600, 200);
  drag(canvas, 600, 200, 100, 600);
  EXPECT_EQ(customers->get_left(), 40);
  EXPECT_EQ(ends(), (std::vector<double>{175, 109 + 230, 140, 509}));

  // Saved as it is drawn.
  ASSERT_TRUE(page.get_diagram().save_to_file(pages->path("follow.ydm")));
  page.get_diagram().close();
  const auto read =
      archives::ModelArchive::create(Gio::File::create_for_path(pages->path("follow.ydm")))->load(nullptr);
  auto saved = std::dynamic_pointer_cast<Relation>(read.back());
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->get_left(), 175);
  EXPECT_EQ(saved->points_to_string(), relation->points_to_string());
  tests::GuiTest::save_png(pages->window(), "model-relation-follows");
}

// The canvas's pixels as its window would show them; empty before it is drawn.
std::vector<guchar> canvas_pixels(Canvas& canvas, int& width) {
  std::vector<guchar> pixels;
  auto* native = gtk_widget_get_native(GTK_WIDGET(canvas.gobj()));
  GskRenderer* renderer = native ? gtk_native_get_renderer(native) : nullptr;
  GdkPaintable* paintable = gtk_widget_paintable_new(GTK_WIDGET(canvas.gobj()));
  width = gdk_paintable_get_intrinsic_width(paintable);
  const int height = gdk_paintable_get_intrinsic_height(paintable);
  if (renderer && width > 0 && height > 0) {
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, width, height);
    if (GskRenderNode* node = gtk_snapshot_free_to_node(snapshot)) {
      GdkTexture* texture = gsk_renderer_render_texture(renderer, node, nullptr);
      pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
      gdk_texture_download(texture, pixels.data(), static_cast<gsize>(width) * 4);
      g_object_unref(texture);
      gsk_render_node_unref(node);
    }
  }
  g_object_unref(paintable);
  return pixels;
}

// The sheet's grid laid from a tile where the view starts on whole pixels, and stroked where it
// does not: a view a hair off whole pixels (the same pixels to the rasteriser) looks the same,
// also where the view meets the sheet's edges.
TEST_F(ModelCanvasGui, TheGridLooksTheSameHoweverItIsDrawn) {
  auto& page = pages->open("Model");
  auto& canvas = page.get_diagram().get_canvas();
  create(page, "table", 130, 120);
  canvas.set_content_size(3000, 2000);
  tests::iterate_until([&] { return canvas.get_width() > 100 && canvas.get_height() > 100; });
  const double right = canvas.get_hadjustment()->get_upper() - canvas.get_hadjustment()->get_page_size();
  const double bottom = canvas.get_vadjustment()->get_upper() - canvas.get_vadjustment()->get_page_size();
  ASSERT_GT(right, 200);
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {100, 57}, {right, bottom}}) {
    std::vector<guchar> tiled, stroked;
    int width = 0;
    for (auto* pixels : {&tiled, &stroked}) {
      const double hair = pixels == &tiled ? 0 : (x > 0 ? -1e-9 : 1e-9);
      canvas.get_hadjustment()->set_value(x + hair);
      canvas.get_vadjustment()->set_value(y + hair);
      tests::iterate_until([&] { return !(*pixels = canvas_pixels(canvas, width)).empty(); });
    }
    ASSERT_EQ(tiled.size(), stroked.size());
    ASSERT_FALSE(tiled.empty());
    std::size_t differing = 0, first = tiled.size();
    for (std::size_t i = 0; i < tiled.size(); ++i)
      if (std::abs(int(tiled[i]) - int(stroked[i])) > 1) {
        ++differing;
        first = std::min(first, i);
      }
    EXPECT_EQ(differing, 0u) << "at " << x << "," << y << ", first at pixel " << (first / 4) % width << ","
                             << (first / 4) / width;
  }
  tests::GuiTest::save_png(canvas, "model-grid");
}

TEST_F(ModelCanvasGui, CopiedNodesPasteAtThePointerAndTextBecomesANote) {
  auto& page = pages->open("Model");
  auto& canvas = page.get_diagram().get_canvas();
  auto a = create(page, "rectangle", 10, 10);
  auto b = create(page, "rectangle", 60, 30);
  canvas.select_nodes_all();
  activate(page, "copy");
  ASSERT_TRUE(tests::iterate_until([&] { return ModelClipboard::node_pasteable(canvas); }));
  a->set_left(20);  // the clipboard holds the live nodes
  canvas.set_pointer(200, 300);
  activate(page, "paste");
  ASSERT_TRUE(tests::iterate_until([&] { return page.get_diagram().get_nodes()->size() == 4; }));
  const auto& nodes = *page.get_diagram().get_nodes();
  EXPECT_EQ(nodes[2]->get_left(), 200);
  EXPECT_EQ(nodes[2]->get_top(), 300);
  EXPECT_EQ(nodes[3]->get_left(), 240);
  EXPECT_EQ(nodes[3]->get_top(), 320);
  EXPECT_EQ(nodes[3]->get_mode(), static_cast<std::uint32_t>(NodeMode::FOCUSED));
  EXPECT_EQ(b->get_left(), 60);

  // Plain text from elsewhere becomes a note, shown as written.
  canvas.get_clipboard()->set_text("a < b");
  ASSERT_TRUE(tests::iterate_until([&] {
    return !gdk_content_formats_contain_gtype(gdk_clipboard_get_formats(canvas.get_clipboard()->gobj()),
                                              ModelClipboard::node_list_type());
  }));
  canvas.paste_text("a < b", 0);
  auto note = std::dynamic_pointer_cast<Note>(nodes.back());
  ASSERT_TRUE(note);
  EXPECT_EQ(note->get_text(), "a &lt; b");
  EXPECT_EQ(note->get_name().rfind("note-", 0), 0u);
}

// A picture another program puts on the clipboard is read as bytes and decoded off the main loop:
// one of 900 million pixels is refused as soon as its size is read, and the user is told; a small
// one becomes a picture node.
TEST_F(ModelCanvasGui, APictureFromAnotherProgramIsPastedWithinItsPixelBound) {
  auto& page = pages->open("Model");
  auto& canvas = page.get_diagram().get_canvas();
  // A second connection to the display is another program to the clipboard.
  GdkDisplay* other = gdk_display_open(gdk_display_get_name(gdk_display_get_default()));
  ASSERT_NE(other, nullptr);
  auto offer = [&](const std::string& png) {
    GBytes* bytes = g_bytes_new(png.data(), png.size());
    GdkContentProvider* provider = gdk_content_provider_new_for_bytes("image/png", bytes);
    g_bytes_unref(bytes);
    gdk_clipboard_set_content(gdk_display_get_clipboard(other), provider);
    g_object_unref(provider);
    GdkClipboard* ours = canvas.get_clipboard()->gobj();
    return tests::iterate_until([&] {
      return !gdk_clipboard_is_local(ours) &&
             gdk_content_formats_contain_mime_type(gdk_clipboard_get_formats(ours), "image/png");
    });
  };
  const auto before = page.get_diagram().get_nodes()->size();
  ASSERT_TRUE(offer(tests::black_png(30000)));
  activate(page, "paste");
  GtkWidget* told = nullptr;
  ASSERT_TRUE(tests::iterate_until([&] { return (told = tests::shown_message_box()) != nullptr; }));
  EXPECT_STREQ(adw_message_dialog_get_heading(ADW_MESSAGE_DIALOG(told)), "The picture is not pasted");
  EXPECT_STREQ(adw_message_dialog_get_body(ADW_MESSAGE_DIALOG(told)),
               "The picture on the clipboard is a picture of 30000 x 30000 pixels, more than the 64 million shown");
  gtk_window_destroy(GTK_WINDOW(told));
  EXPECT_EQ(page.get_diagram().get_nodes()->size(), before);

  ASSERT_TRUE(offer(tests::black_png(16)));
  canvas.set_pointer(100, 120);
  activate(page, "paste");
  ASSERT_TRUE(tests::iterate_until([&] { return page.get_diagram().get_nodes()->size() == before + 1; }));
  auto image = std::dynamic_pointer_cast<Image>(page.get_diagram().get_nodes()->back());
  ASSERT_TRUE(image && image->get_pixbuf());
  EXPECT_EQ(image->get_pixbuf()->get_width(), 16);
  gdk_display_close(other);
}

TEST_F(ModelCanvasGui, TheContextMenuOffersAddPointOnLinesAlone) {
  auto& page = pages->open("Model");
  auto& canvas = page.get_diagram().get_canvas();
  create(page, "table", 100, 100);
  auto line = std::dynamic_pointer_cast<Line>(create(page, "horizontal", 100, 500));
  auto& menu = page.get_diagram().get_popover();
  // Whether the open menu, once shown and drawn, shows the item: a disabled command's item is hidden.
  auto offers = [&](const std::string& label) {
    EXPECT_TRUE(tests::iterate_until([&] { return menu.get_mapped(); }));
    EXPECT_TRUE(tests::frame_painted(GTK_WIDGET(menu.gobj())));
    return tests::find_menu_item(GTK_WIDGET(menu.gobj()), label) != nullptr;
  };
  page.get_diagram().press(1, 200, 500, 3, NONE);
  EXPECT_TRUE(menu.get_visible());
  EXPECT_TRUE(offers("Add Point"));
  menu.popdown();
  page.get_diagram().press(1, 150, 150, 3, NONE);
  EXPECT_FALSE(offers("Add Point"));
  menu.popdown();

  click(canvas, 200, 500);
  canvas.press(1, 150, 502, 1, NONE);
  canvas.release(1, 150, 502, NONE);
  line->add_mode(NodeMode::FOCUSED);
  canvas.add_point();
  EXPECT_EQ(line->points_to_string(), "200,500 300,500");
}

TEST_F(ModelCanvasGui, TheToolbarLeavesUnbuiltCommandsInsensitive) {
  auto& page = pages->open("Model");
  auto sensitive = [&](const char* label) {
    GtkWidget* button = tests::find_button(GTK_WIDGET(page.get_toolbar().gobj()), label);
    return button && gtk_widget_is_sensitive(button);
  };
  // The built commands' buttons turn sensitive once the toolbar follows the page's commands.
  ASSERT_TRUE(tests::iterate_until(
      [&] { return sensitive("Table") && sensitive("Save") && sensitive("Export") && sensitive("Import"); }));
  for (const char* label : {"Foreign Key", "Auto layout", "Print preview"}) {
    GtkWidget* button = tests::find_button(GTK_WIDGET(page.get_toolbar().gobj()), label);
    ASSERT_NE(button, nullptr) << label;
    EXPECT_FALSE(gtk_widget_is_sensitive(button)) << label;
  }
  for (const char* label : {"Table", "Save", "Export", "Import"}) {
    GtkWidget* button = tests::find_button(GTK_WIDGET(page.get_toolbar().gobj()), label);
    ASSERT_NE(button, nullptr) << label;
    EXPECT_TRUE(gtk_widget_is_sensitive(button)) << label;
  }
}

// Commands with nothing behind them cannot be given, and say so: the "Generate" button and the
// arrow of its menu follow their command, and a press on the arrow opens nothing; the node menu's
// "Rename" names where renaming is done.
TEST_F(ModelCanvasGui, CommandsWithNothingBehindThemAreInsensitiveAndSaySo) {
  auto& page = pages->open("Model");
  create(page, "table", 100, 100);
  ASSERT_TRUE(tests::frame_painted(GTK_WIDGET(page.get_toolbar().gobj())));
  GtkWidget* generate = tests::find_button(GTK_WIDGET(page.get_toolbar().gobj()), "Generate");
  ASSERT_NE(generate, nullptr);
  GtkWidget* split = gtk_widget_get_ancestor(generate, ADW_TYPE_SPLIT_BUTTON);
  ASSERT_NE(split, nullptr);
  GtkWidget* arrow = nullptr;
  for (GtkWidget* part = gtk_widget_get_first_child(split); part; part = gtk_widget_get_next_sibling(part))
    if (GTK_IS_MENU_BUTTON(part)) arrow = part;
  ASSERT_NE(arrow, nullptr);
  // Neither the button nor the arrow of its menu takes a press.
  EXPECT_FALSE(gtk_widget_is_sensitive(generate));
  EXPECT_FALSE(gtk_widget_is_sensitive(arrow));
  const char* tooltip = gtk_widget_get_tooltip_text(split);
  EXPECT_NE(std::string(tooltip ? tooltip : "").find("not available"), std::string::npos) << tooltip;
  // A press where the arrow is: the toolbar under it takes it, and no menu opens.
  auto* toolbar = GTK_WIDGET(page.get_toolbar().gobj());
  graphene_rect_t bounds;
  ASSERT_TRUE(gtk_widget_compute_bounds(arrow, toolbar, &bounds));
  ASSERT_TRUE(tests::pointer_click_at(toolbar, bounds.origin.x + bounds.size.width / 2,
                                      bounds.origin.y + bounds.size.height / 2));
  ASSERT_TRUE(tests::frame_painted(toolbar));
  // Time for a menu to open, which none must.
  tests::iterate_for(std::chrono::milliseconds(200));
  GtkPopover* generate_menu = gtk_menu_button_get_popover(GTK_MENU_BUTTON(arrow));
  EXPECT_FALSE(generate_menu && gtk_widget_get_mapped(GTK_WIDGET(generate_menu)));

  page.get_diagram().press(1, 150, 150, 3, NONE);
  auto& menu = page.get_diagram().get_popover();
  ASSERT_TRUE(tests::iterate_until([&] { return menu.get_visible(); }));
  GtkWidget* rename = nullptr;
  std::function<void(GtkWidget*)> walk = [&](GtkWidget* widget) {
    if (std::string(G_OBJECT_TYPE_NAME(widget)) == "GtkModelButton") {
      gchar* text = nullptr;
      g_object_get(widget, "text", &text, nullptr);
      if (text && std::string(text).rfind("Rename", 0) == 0) rename = widget;
      g_free(text);
    }
    for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
      walk(child);
  };
  walk(GTK_WIDGET(menu.gobj()));
  ASSERT_NE(rename, nullptr);
  EXPECT_TRUE(tests::iterate_until([&] { return !gtk_widget_is_sensitive(rename); }));
  gchar* text = nullptr;
  g_object_get(rename, "text", &text, nullptr);
  EXPECT_STREQ(text, "Rename (use the inspector)");
  g_free(text);
  menu.popdown();
}

}  // namespace
}  // namespace orvandel::interface::model::model_canvas_gui_test
