#pragma once

#include <functional>
#include <string>

#include "nurvel/engine/service.h"

namespace nurvel::engine {

inline constexpr const char* kUrlOpenerService = "url_opener";

// Opens a web address in an external application (the desktop's default handler for it).
class UrlOpener : public Service {
 public:
  // ok == false carries a readable error. done is always called exactly once, on the UI thread,
  // and never from inside open() itself: the answer is asynchronous even when it is immediate.
  using Done = std::function<void(bool ok, std::string error)>;

  virtual void open(const std::string& url, Done done) = 0;
};

}  // namespace nurvel::engine
