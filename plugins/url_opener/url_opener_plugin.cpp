#include "url_opener/url_opener_plugin.h"

#include <gio/gio.h>
#include <gdk/gdk.h>

#include <string>
#include <utility>

namespace nurvel::plugins {

namespace {

struct PendingOpen {
  engine::UrlOpener::Done done;
};

void finishOpen(GObject* /*source*/, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingOpen*>(data);
  GError* error = nullptr;
  const bool ok = g_app_info_launch_default_for_uri_finish(result, &error);
  std::string message;
  if (!ok) message = error ? error->message : "the address could not be opened";
  if (error) g_error_free(error);
  auto done = std::move(pending->done);
  delete pending;
  if (done) done(ok, std::move(message));
}

// The environment the program was started with, taken when the plug-in is registered (before
// the application library runs). The application changes its own environment for its own
// sake (LANGUAGE=ar, so the toolkit speaks Arabic); a browser it opens must get the user's.
class GioUrlOpener final : public engine::UrlOpener {
 public:
  GioUrlOpener() : userEnvironment_(g_get_environ()) {}
  ~GioUrlOpener() override { g_strfreev(userEnvironment_); }
  GioUrlOpener(const GioUrlOpener&) = delete;
  GioUrlOpener& operator=(const GioUrlOpener&) = delete;

  void open(const std::string& url, Done done) override {
    // A launch context from the display lets the launched browser take the startup
    // notification and focus over from this window.
    GAppLaunchContext* context = nullptr;
    if (GdkDisplay* display = gdk_display_get_default()) {
      context = G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display));
    } else {
      context = g_app_launch_context_new();
    }
    restoreUserEnvironment(context);
    g_app_info_launch_default_for_uri_async(url.c_str(), context, nullptr, finishOpen,
                                            new PendingOpen{std::move(done)});
    g_object_unref(context);
  }

 private:
  void restoreUserEnvironment(GAppLaunchContext* context) const {
    gchar** now = g_get_environ();
    for (gchar** entry = now; *entry; ++entry) {
      const std::string pair(*entry);
      const std::string name = pair.substr(0, pair.find('='));
      if (!g_environ_getenv(userEnvironment_, name.c_str())) g_app_launch_context_unsetenv(context, name.c_str());
    }
    g_strfreev(now);
    for (gchar** entry = userEnvironment_; *entry; ++entry) {
      const std::string pair(*entry);
      const auto eq = pair.find('=');
      if (eq == std::string::npos) continue;
      g_app_launch_context_setenv(context, pair.substr(0, eq).c_str(), pair.substr(eq + 1).c_str());
    }
  }

  gchar** userEnvironment_;
};

}  // namespace

std::shared_ptr<engine::UrlOpener> createGioUrlOpener() { return std::make_shared<GioUrlOpener>(); }

}  // namespace nurvel::plugins

extern "C" void nurvel_url_opener_plugin_register_with_registrar(nurvel::engine::PluginRegistrar* registrar) {
  registrar->addService(nurvel::engine::kUrlOpenerService, nurvel::plugins::createGioUrlOpener());
}
