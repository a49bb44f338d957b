// Unit tests never reach the real update service: a start's automatic check is pointed at a loopback
// port that refuses at once. Tests that need a service run their own and pass its address.
#include <cstdlib>

#include "update/update_settings.h"

namespace {

const bool kAddressSet = [] {
  ::setenv(qv::update::kBaseUrlVariable, "https://127.0.0.1:9/quorvane", 1);
  return true;
}();

}  // namespace
