#pragma once

namespace nurvel::engine {

// Base of every object a plug-in publishes in the registry. Only here so that the registry can
// hold services of any kind and hand them back with a checked, typed look-up.
class Service {
 public:
  virtual ~Service() = default;
};

}  // namespace nurvel::engine
