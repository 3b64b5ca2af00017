#include "ui/main_loop.h"

#include <glib.h>

#include <memory>

#include <glibmm/exceptionhandler.h>

namespace nurvel::ui {

void runGuarded(const std::function<void()>& fn) noexcept {
  try {
    fn();
  } catch (...) {
    try {
      Glib::exception_handlers_invoke();
    } catch (...) {
      // A handler that throws in turn: nothing is left to tell, and ending here would lose
      // more than the one action.
    }
  }
}

void postToMainLoop(std::function<void()> fn) {
  auto owned = std::make_unique<std::function<void()>>(std::move(fn));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        runGuarded(*static_cast<std::function<void()>*>(data));
        return G_SOURCE_REMOVE;
      },
      owned.release(), [](gpointer data) { std::unique_ptr<std::function<void()>>(static_cast<std::function<void()>*>(data)); });
}

}  // namespace nurvel::ui
