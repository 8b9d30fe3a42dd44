#pragma once

#include <type_traits>

#include <glib-object.h>
#include <glibmm/exceptionhandler.h>

namespace orvandel::interface::helpers {

// Handlers the toolkit calls through C (a signal connected with the C API, an idle or timeout
// source, a compare function) are made here, so that an exception leaving one goes to the
// program's exception handlers (an error box) instead of ending the program.
class SignalGuard {
public:
  SignalGuard() = delete;

  // Connects `handler`, a lambda that captures nothing (what it needs comes as `data`), or a
  // function given as the template argument.
  template <class Handler>
  static gulong connect(gpointer instance, const char* signal, Handler handler, gpointer data = nullptr,
                        GClosureNotify destroy = nullptr, GConnectFlags flags = GConnectFlags(0)) {
    return g_signal_connect_data(instance, signal, G_CALLBACK(callback(handler)), data, destroy, flags);
  }
  template <auto Function>
  static gulong connect(gpointer instance, const char* signal, gpointer data = nullptr,
                        GConnectFlags flags = GConnectFlags(0)) {
    return g_signal_connect_data(instance, signal, G_CALLBACK(callback<Function>()), data, nullptr, flags);
  }
  // The handler receives `data` first and the instance last.
  template <class Handler>
  static gulong connect_swapped(gpointer instance, const char* signal, Handler handler, gpointer data) {
    return connect(instance, signal, handler, data, nullptr, G_CONNECT_SWAPPED);
  }
  // Disconnected when `gobject` goes.
  template <class Handler>
  static gulong connect_object(gpointer instance, const char* signal, Handler handler, gpointer gobject,
                               GConnectFlags flags = GConnectFlags(0)) {
    return g_signal_connect_object(instance, signal, G_CALLBACK(callback(handler)), gobject, flags);
  }

  // A plain function pointer of the handler's own type that runs it guarded.
  template <class Handler> static auto callback(Handler) {
    static_assert(std::is_empty_v<Handler>, "a handler called through C captures nothing: pass what it needs as data");
    return Guard<Handler, decltype(&Handler::operator())>::call;
  }
  template <auto Function> static auto callback() { return FunctionGuard<Function, decltype(Function)>::call; }

private:
  template <class Result> static Result failed() noexcept {
    Glib::exception_handlers_invoke();
    if constexpr (!std::is_void_v<Result>) return Result{};
  }

  template <class Handler, class Operator> struct Guard;
  template <class Handler, class Result, class... Args> struct Guard<Handler, Result (Handler::*)(Args...) const> {
    static Result call(Args... args) noexcept {
      try {
        return Handler{}(args...);
      } catch (...) {
        return failed<Result>();
      }
    }
  };

  template <auto Function, class Type> struct FunctionGuard;
  template <auto Function, class Result, class... Args> struct FunctionGuard<Function, Result (*)(Args...)> {
    static Result call(Args... args) noexcept {
      try {
        return Function(args...);
      } catch (...) {
        return failed<Result>();
      }
    }
  };
};

}  // namespace orvandel::interface::helpers
