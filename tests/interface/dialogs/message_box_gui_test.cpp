/*
 * Runs the message boxes, the input and confirm dialogs and the error box for failed handlers
 * against a real owner window, mostly with pointer presses and keys delivered through the display.
 * A message box test shows a dialog, waits until it is mapped, starts watching it, answers it,
 * waits for its destruction and then checks the answer. The watch has to begin before the answer,
 * because the dialog destroys itself afterwards. The last two tests let exceptions leave callbacks
 * and expect a logged critical and one box on screen, which they find among the toplevel windows
 * because no call hands it to them.
 */
#include "interface/dialogs/message_box.hpp"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <adwaita.h>

#include <giomm/listmodel.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "interface/dialogs/confirm_dialog.hpp"
#include "interface/dialogs/input_dialog.hpp"
#include "interface/helpers/signal_guard.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/keyboard.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "vossa/foundation/async.hpp"

namespace orvandel::interface::dialogs::message_box_gui_test {
namespace {

// Gives each test a presented owner window with a label in it. The label serves as the widget
// passed to the message boxes, which have to find the window from it.
class MessageBoxTest : public tests::GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    owner = std::make_unique<Gtk::Window>();
    // Managed, so the window owns it. The pointer must not be used once a test has given the
    // window another child.
    label = Gtk::make_managed<Gtk::Label>("Orvandel");
    owner->set_child(*label);
    owner->set_default_size(500, 300);
    owner->present();
    // A message box takes its size from its owner's: one shown before the owner was laid out kept
    // a size its buttons did not fit in.
    ASSERT_TRUE(tests::laid_out(GTK_WIDGET(owner->gobj())));
  }
  void TearDown() override {
    // The window goes before the base fixture is torn down.
    owner->destroy();
    owner.reset();
    GuiTest::TearDown();
  }
  // Collects the criticals the library logs, instead of failing the test, until the handler is removed.
  static guint collect_criticals(std::vector<std::string>& criticals) {
    // The fatal flag is part of the mask because GLib passes a message marked as fatal only to
    // handlers that ask for it. The handler gets a pointer to the caller's vector, so the vector
    // has to outlive it; the returned id is what removes it. Other log domains are not affected.
    return g_log_set_handler(
        "zerith", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL),
        [](const gchar*, GLogLevelFlags, const gchar* message, gpointer data) {
          static_cast<std::vector<std::string>*>(data)->push_back(message);
        },
        &criticals);
  }
  // Waits for the dialog to show and, with a name, saves its picture.
  static void shown(AdwMessageDialog* dialog, const char* name = nullptr) {
    // ASSERT_TRUE needs a function returning void, and a failed wait leaves this function only,
    // not the test that called it.
    ASSERT_TRUE(tests::iterate_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(dialog)); }));
    if (name) save_png(*Glib::wrap(GTK_WIDGET(dialog)), name);
  }
  // Starts watching the dialog; destroyed() waits until it is gone.
  void watch(AdwMessageDialog* dialog) {
    // One flag serves all the dialogs of a test, so it is reset here for each of them. The weak
    // reference does not keep the dialog alive; it only sets the flag when the object is finalized
    // or disposed.
    gone = false;
    g_object_weak_ref(
        G_OBJECT(dialog), [](gpointer data, GObject*) { *static_cast<bool*>(data) = true; }, &gone);
  }
  // Answers for the last dialog given to watch(), whichever one is passed, and gives up after five
  // seconds.
  bool destroyed(AdwMessageDialog*) {
    return tests::iterate_until([&] { return gone; }, std::chrono::seconds(5));
  }
  bool gone = false;

  // A press at the widget's place and keys to its window, delivered through the display.
  static bool press(GtkWidget* widget) {
    // A null widget gives false, so the result of find_button can be passed straight in. The wait
    // for a mapped widget with a width is needed because a press goes to a place on the display.
    return widget &&
           tests::iterate_until([&] { return gtk_widget_get_mapped(widget) && gtk_widget_get_width(widget) > 0; }) &&
           tests::pointer_click(widget);
  }
  // Keys go to whichever window has the focus, so the widget's window is focused first.
  static bool keys(GtkWidget* widget, const std::string& keys) {
    return tests::focus_window(widget) && tests::press_keys(keys);
  }

  std::unique_ptr<Gtk::Window> owner;
  Gtk::Label* label = nullptr;
};

// Runs the three notices through the same checks; they differ only in the look of the button,
// suggested for information and destructive for warning and error.
TEST_F(MessageBoxTest, NoticesOfferOneCloseResponse) {
  struct Case {
    AdwMessageDialog* (*show)(Gtk::Widget&, const std::string&, const std::string&);
    AdwResponseAppearance appearance;
    const char* name;
  } cases[] = {{&MessageBox::information, ADW_RESPONSE_SUGGESTED, "message-box-information"},
               {&MessageBox::warning, ADW_RESPONSE_DESTRUCTIVE, "message-box-warning"},
               {&MessageBox::error, ADW_RESPONSE_DESTRUCTIVE, "message-box-error"}};
  for (const auto& c : cases) {
    // The body carries an apostrophe and angle brackets and is expected back unchanged, so a box
    // that escaped it for markup would fail.
    auto* dialog = c.show(*label, "Failed to load meta data", "Table 'shop.orders' doesn't exist <1146>");
    shown(dialog, c.name);
    watch(dialog);
    // The box was given a label, yet its parent has to be the window around that label.
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), owner->gobj());
    EXPECT_STREQ(adw_message_dialog_get_body(dialog), "Table 'shop.orders' doesn't exist <1146>");
    // Default and close response are the same, so Enter and Escape both end in "close".
    EXPECT_STREQ(adw_message_dialog_get_default_response(dialog), "close");
    EXPECT_STREQ(adw_message_dialog_get_close_response(dialog), "close");
    EXPECT_EQ(adw_message_dialog_get_response_appearance(dialog, "close"), c.appearance);
    GtkWidget* close = tests::find_button(GTK_WIDGET(dialog), "Close");
    ASSERT_NE(close, nullptr) << c.name;
    ASSERT_TRUE(press(close)) << c.name;
    EXPECT_TRUE(destroyed(dialog)) << c.name;
  }
}

TEST_F(MessageBoxTest, YesNoAnswersFromButtonsEnterAndEscape) {
  std::string answer;
  // Clears the last answer first, so an old "yes" cannot pass for the new one. The callback writes
  // to a local by reference, which is one more reason to wait for each dialog to go before the
  // test ends.
  auto ask = [&](bool yes_default, const std::string& yes_label) {
    answer.clear();
    return MessageBox::ask_yes_no_async(*label, "Are you sure to delete selected items?",
                                        "Back up your data before you do this.", yes_default, yes_label, "",
                                        [&](const auto& result) { answer = MessageBox::ask_yes_no_finish(result); });
  };

  auto* dialog = ask(false, "Delete");
  shown(dialog, "message-box-ask-yes-no");
  watch(dialog);
  EXPECT_EQ(adw_message_dialog_get_response_appearance(dialog, "yes"), ADW_RESPONSE_DESTRUCTIVE);
  // With yes_default false, Enter must not delete anything: the default is "no" although the "yes"
  // button is the one being offered as destructive.
  EXPECT_STREQ(adw_message_dialog_get_default_response(dialog), "no");
  ASSERT_NE(tests::find_button(GTK_WIDGET(dialog), "No"), nullptr);
  ASSERT_TRUE(press(tests::find_button(GTK_WIDGET(dialog), "Delete")));
  EXPECT_TRUE(destroyed(dialog));
  EXPECT_EQ(answer, "yes");

  // Escape has to mean "no" with either default, so it must not follow the default response as
  // Enter does.
  for (bool yes_default : {false, true}) {
    dialog = ask(yes_default, "");
    shown(dialog);
    watch(dialog);
    ASSERT_NE(tests::find_button(GTK_WIDGET(dialog), "Yes"), nullptr);
    ASSERT_TRUE(keys(GTK_WIDGET(dialog), "Escape"));
    EXPECT_TRUE(destroyed(dialog));
    EXPECT_EQ(answer, "no") << "Escape, yes_default " << yes_default;
  }

  // Enter takes the default response, which is "yes" here.
  dialog = ask(true, "");
  shown(dialog);
  watch(dialog);
  ASSERT_TRUE(keys(GTK_WIDGET(dialog), "Return"));
  EXPECT_TRUE(destroyed(dialog));
  EXPECT_EQ(answer, "yes");
}

// The answers are the button names in lower case. Escape has to give "cancel" and never "discard",
// which would lose the changes, while Enter gives "save".
TEST_F(MessageBoxTest, SaveQuestionAnswersSaveDiscardAndCancel) {
  std::string answer;
  auto ask = [&] {
    answer.clear();
    return MessageBox::ask_save_async(*label, "Do you want to save changes?",
                                      "Warning: app will cache SQL only, not others.", "", "",
                                      [&](const auto& result) { answer = MessageBox::ask_save_finish(result); });
  };
  for (const char* button : {"Save", "Discard", "Cancel"}) {
    auto* dialog = ask();
    // The picture is taken once, since the three rounds show the same dialog.
    shown(dialog, std::string(button) == "Save" ? "message-box-ask-save" : nullptr);
    watch(dialog);
    GtkWidget* widget = tests::find_button(GTK_WIDGET(dialog), button);
    ASSERT_NE(widget, nullptr) << button;
    ASSERT_TRUE(press(widget)) << button;
    EXPECT_TRUE(destroyed(dialog));
    std::string expected = button;
    // Turns the label into the expected answer, "Discard" into "discard", without depending on the
    // locale.
    for (char& c : expected) c = g_ascii_tolower(c);
    EXPECT_EQ(answer, expected) << button;
  }
  auto* dialog = ask();
  shown(dialog);
  watch(dialog);
  EXPECT_EQ(adw_message_dialog_get_response_appearance(dialog, "discard"), ADW_RESPONSE_DESTRUCTIVE);
  ASSERT_TRUE(keys(GTK_WIDGET(dialog), "Escape"));
  EXPECT_TRUE(destroyed(dialog));
  EXPECT_EQ(answer, "cancel");

  dialog = ask();
  shown(dialog);
  watch(dialog);
  ASSERT_TRUE(keys(GTK_WIDGET(dialog), "Return"));
  EXPECT_TRUE(destroyed(dialog));
  EXPECT_EQ(answer, "save");
}

// One dialog is presented three times: saved with text, saved after clearing the entry and
// cancelled. Only the two saves may send a response, so an empty text is still an answer and a
// cancel is none.
TEST_F(MessageBoxTest, InputDialogReturnsTheTypedTextOnSaveOnly) {
  InputDialog dialog;
  dialog.initialize("Object new name", "Input new object name here", "orders");
  dialog.set_title("Orvandel");
  dialog.set_transient_for(*owner);
  std::vector<std::string> responses;
  dialog.signal_response().connect([&](const std::string& text) { responses.push_back(text); });
  dialog.present();
  ASSERT_TRUE(tests::laid_out(GTK_WIDGET(dialog.gobj())));
  EXPECT_EQ(dialog.entry_user_text.get_text(), "orders");
  EXPECT_EQ(dialog.entry_user_text.get_placeholder_text(), "Input new object name here");
  ASSERT_TRUE(press(GTK_WIDGET(dialog.entry_user_text.gobj())));
  // Selects the initial "orders" so that the typed text replaces it instead of being added to it.
  ASSERT_TRUE(keys(GTK_WIDGET(dialog.gobj()), "ctrl+a"));
  // The spaces at both ends must survive, so the dialog must hand over the text untrimmed.
  ASSERT_TRUE(tests::type_text("  orders_2024 "));
  // Typed keys pass through the display and arrive later, so the test waits for the whole text
  // before pressing Save.
  ASSERT_TRUE(tests::iterate_until([&] { return dialog.entry_user_text.get_text() == "  orders_2024 "; }))
      << dialog.entry_user_text.get_text();
  save_png(dialog, "input-dialog");

  ASSERT_TRUE(press(tests::find_button(GTK_WIDGET(dialog.gobj()), "Save")));
  EXPECT_FALSE(dialog.get_visible());
  ASSERT_EQ(responses, (std::vector<std::string>{"  orders_2024 "}));

  // Save only hid the dialog, so the same object can be shown again with its handler still
  // connected.
  dialog.present();
  ASSERT_TRUE(press(GTK_WIDGET(dialog.entry_user_text.gobj())));
  ASSERT_TRUE(keys(GTK_WIDGET(dialog.gobj()), "ctrl+a"));
  ASSERT_TRUE(keys(GTK_WIDGET(dialog.gobj()), "BackSpace"));
  ASSERT_TRUE(tests::iterate_until([&] { return dialog.entry_user_text.get_text().empty(); }));
  ASSERT_TRUE(press(tests::find_button(GTK_WIDGET(dialog.gobj()), "Save")));
  dialog.present();
  ASSERT_TRUE(press(tests::find_button(GTK_WIDGET(dialog.gobj()), "Cancel")));
  EXPECT_EQ(responses, (std::vector<std::string>{"  orders_2024 ", ""}));
  EXPECT_FALSE(dialog.get_visible());
}

// Unlike the input dialog, this one also sends a response for Cancel. Each answer hides the
// dialog, and the next round presents the same object again.
TEST_F(MessageBoxTest, ConfirmDialogAnswersFromItsButtons) {
  ConfirmDialog dialog;
  dialog.set_transient_for(*owner);
  std::vector<std::string> responses;
  dialog.signal_response().connect([&](const std::string& id) { responses.push_back(id); });
  for (const char* button : {"Yes", "No", "Cancel"}) {
    dialog.present();
    ASSERT_TRUE(press(tests::find_button(GTK_WIDGET(dialog.gobj()), button))) << button;
    EXPECT_FALSE(dialog.get_visible());
  }
  EXPECT_EQ(responses, (std::vector<std::string>{"yes", "no", "cancel"}));
}

// An exception that leaves a signal handler is logged as a critical and shown in one error box;
// the program goes on. The two failures are emitted back to back, with no turn of the main loop
// between them, to show they make one box; the next test presses through the display.
TEST_F(MessageBoxTest, AnExceptionLeavingAHandlerIsShownAndTheProgramGoesOn) {
  std::vector<std::string> criticals;
  const guint handler = collect_criticals(criticals);
  auto* button = Gtk::make_managed<Gtk::Button>("Go");
  owner->set_child(*button);
  int presses = 0;
  button->signal_clicked().connect([&] {
    // Counted before the throw, so the count shows that the second emission still reached the
    // handler after the first had failed.
    ++presses;
    throw std::length_error("basic_string::_M_create");
  });
  g_signal_emit_by_name(button->gobj(), "clicked");
  g_signal_emit_by_name(button->gobj(), "clicked");
  g_log_remove_handler("zerith", handler);
  EXPECT_EQ(presses, 2);
  // Each failure is logged, so two identical lines are expected even though there is one box.
  EXPECT_EQ(criticals, std::vector<std::string>(2, "a signal handler failed: basic_string::_M_create"));
  AdwMessageDialog* dialog = nullptr;
  // The box is shown by the failure handling and not returned to the test, so the toplevel windows
  // are searched until a visible message dialog turns up.
  ASSERT_TRUE(tests::iterate_until([&] {
    for (auto* window : Gtk::Window::list_toplevels())
      if (ADW_IS_MESSAGE_DIALOG(window->gobj()) && window->get_visible()) dialog = ADW_MESSAGE_DIALOG(window->gobj());
    return dialog != nullptr;
  }));
  shown(dialog, "handler_failure");
  EXPECT_EQ(std::string(adw_message_dialog_get_heading(dialog)), "The last action could not be completed");
  EXPECT_EQ(std::string(adw_message_dialog_get_body(dialog)), "basic_string::_M_create");
  // Counts message dialogs whether visible or not, so a second box waiting hidden would be caught
  // as well.
  int boxes = 0;
  for (auto* window : Gtk::Window::list_toplevels()) boxes += ADW_IS_MESSAGE_DIALOG(window->gobj()) ? 1 : 0;
  EXPECT_EQ(boxes, 1);
  gtk_window_destroy(GTK_WINDOW(dialog));
}

// However the program connects a handler, one that throws is told in an error box and the
// program goes on: a press delivered at the button for the signals, the main loop for a source, a
// completion or a worker's task of the core, and the sorting of a list for a sorter.
TEST_F(MessageBoxTest, AThrowingHandlerOfEveryConnectionKindIsShownAndTheProgramGoesOn) {
  // Holds the sorted list beyond the connect function that makes it.
  Glib::RefPtr<Gio::ListModel> sorted;
  // One way of handing a callback to the program. The name is also the text of the exception, so
  // the log line and the box show which kind failed. The connect function installs or starts the
  // callback, and pressed says whether a click is needed to run it.
  struct Kind {
    const char* name;
    std::function<void(Gtk::Button&)> connect;
    bool pressed;
  };
  const Kind kinds[] = {
      {"glibmm",
       [](Gtk::Button& button) { button.signal_clicked().connect([] { throw std::runtime_error("glibmm"); }); }, true},
      {"C signal",
       [](Gtk::Button& button) {
         helpers::SignalGuard::connect(button.gobj(), "clicked",
                                       [](GtkButton*, gpointer) { throw std::runtime_error("C signal"); });
       },
       true},
      {"C signal, swapped",
       [](Gtk::Button& button) {
         // A swapped connection passes the user data first and the button last, hence the order of
         // the parameters.
         helpers::SignalGuard::connect_swapped(
             button.gobj(), "clicked", [](gpointer, GtkButton*) { throw std::runtime_error("C signal, swapped"); },
             nullptr);
       },
       true},
      {"idle source",
       [](Gtk::Button&) {
         // The return type is written out because a body that only throws would be deduced as
         // void, which is not what an idle source returns.
         g_idle_add(
             helpers::SignalGuard::callback([](gpointer) -> gboolean { throw std::runtime_error("idle source"); }),
             nullptr);
       },
       false},
      // The core's callbacks, which know no toolkit: an asynchronous call's completion, and work
      // that lets an exception out on its worker.
      {"async completion",
       [](Gtk::Button&) {
         // The work itself succeeds with 1, so the only exception comes from the completion.
         vossa::foundation::run_async<int>([] { return 1; },
                                           [](const auto&) { throw std::runtime_error("async completion"); });
       },
       false},
      {"work on a worker",
       [](Gtk::Button&) { vossa::foundation::run_on_worker([] { throw std::runtime_error("work on a worker"); }); },
       false},
      // A sorter the toolkit calls through C, comparing the two rows of a list it sorts.
      {"custom sorter",
       [&sorted](Gtk::Button&) {
         // Two rows are the fewest that need comparing. The sort model takes over the references
         // to the string list and the sorter, so neither is released here, and the string list
         // copies its strings, so the temporary array may go.
         auto* sorter =
             gtk_custom_sorter_new(helpers::SignalGuard::callback([](gconstpointer, gconstpointer, gpointer) -> int {
                                     throw std::runtime_error("custom sorter");
                                   }),
                                   nullptr, nullptr);
         sorted = Glib::wrap(G_LIST_MODEL(gtk_sort_list_model_new(
             G_LIST_MODEL(gtk_string_list_new(std::vector<const char*>{"b", "a", nullptr}.data())),
             GTK_SORTER(sorter))));
       },
       false},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    std::vector<std::string> criticals;
    // Collecting starts before connect runs, because the sorter can already be called while its
    // list is being built.
    const guint handler = collect_criticals(criticals);
    auto* button = Gtk::make_managed<Gtk::Button>("Go");
    // Replaces the button of the round before, so handlers connected to that one cannot fire in
    // this round.
    owner->set_child(*button);
    ASSERT_TRUE(tests::iterate_until([&] { return button->get_mapped() && button->get_width() > 0; }));
    kind.connect(*button);
    if (kind.pressed) {
      ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(button->gobj())));
    }
    AdwMessageDialog* dialog = nullptr;
    const bool shown = tests::iterate_until([&] {
      for (auto* window : Gtk::Window::list_toplevels())
        if (ADW_IS_MESSAGE_DIALOG(window->gobj()) && window->get_visible()) dialog = ADW_MESSAGE_DIALOG(window->gobj());
      return dialog != nullptr;
    });
    // Removed before the assertion below can leave the test, because the handler points at this
    // round's vector.
    g_log_remove_handler("zerith", handler);
    ASSERT_TRUE(shown);
    EXPECT_EQ(criticals, std::vector<std::string>{std::string("a signal handler failed: ") + kind.name});
    EXPECT_EQ(std::string(adw_message_dialog_get_body(dialog)), kind.name);
    gtk_window_destroy(GTK_WINDOW(dialog));
    // The next round takes whatever visible message dialog it finds, so this one has to be gone
    // first or it would be mistaken for the new one.
    ASSERT_TRUE(tests::iterate_until([&] {
      for (auto* window : Gtk::Window::list_toplevels())
        if (ADW_IS_MESSAGE_DIALOG(window->gobj())) return false;
      return true;
    }));
  }
}

}  // namespace
}  // namespace orvandel::interface::dialogs::message_box_gui_test
