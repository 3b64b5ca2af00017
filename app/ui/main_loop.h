#pragma once
// The one way work reaches the UI thread from elsewhere (a query worker's results, a screen
// reader's action, a start-up stage): an idle source on the default context, run inside the
// same guard as the toolkit's own signal handlers. An exception leaving a plain C callback would
// end the program; here it goes to glibmm's exception handlers instead, where the root records
// a damaged database and shows the error page, and the program goes on.
#include <functional>

namespace nurvel::ui {

// Runs `fn` on the thread that iterates the default main context, always later. (An idle
// source, not g_main_context_invoke: that would run the function on the calling thread
// whenever the main loop happens not to hold its context at that moment.)
void postToMainLoop(std::function<void()> fn);

// Runs `fn` now; whatever it throws goes to glibmm's exception handlers.
void runGuarded(const std::function<void()>& fn) noexcept;

}  // namespace nurvel::ui
