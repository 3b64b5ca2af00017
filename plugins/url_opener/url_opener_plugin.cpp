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

class GioUrlOpener final : public engine::UrlOpener {
 public:
  void open(const std::string& url, Done done) override {
    // A launch context from the display lets the launched browser take the startup
    // notification and focus over from this window.
    GAppLaunchContext* context = nullptr;
    if (GdkDisplay* display = gdk_display_get_default()) {
      context = G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display));
    }
    g_app_info_launch_default_for_uri_async(url.c_str(), context, nullptr, finishOpen,
                                            new PendingOpen{std::move(done)});
    if (context) g_object_unref(context);
  }
};

}  // namespace

std::shared_ptr<engine::UrlOpener> createGioUrlOpener() { return std::make_shared<GioUrlOpener>(); }

}  // namespace nurvel::plugins

extern "C" void nurvel_url_opener_plugin_register_with_registrar(nurvel::engine::PluginRegistrar* registrar) {
  registrar->addService(nurvel::engine::kUrlOpenerService, nurvel::plugins::createGioUrlOpener());
}
