#include "image/netif.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace vx {
namespace {

std::mutex mu;
char addresses[kEthernetInterfaces][16] = {"127.0.0.1", "127.0.0.1"};

}  // namespace

STATUS QMIPGet(int interface, char* text, int size) {
  if (interface < 0 || interface >= kEthernetInterfaces || text == nullptr || size <= 0) return ERROR;
  std::lock_guard g(mu);
  int n = std::snprintf(text, static_cast<std::size_t>(size), "%s", addresses[interface]);
  return n >= 0 && n < size ? OK : ERROR;
}

STATUS setInterfaceAddress(int interface, const char* dottedText) {
  if (interface < 0 || interface >= kEthernetInterfaces || dottedText == nullptr ||
      std::strlen(dottedText) >= sizeof addresses[0])
    return ERROR;
  std::lock_guard g(mu);
  std::snprintf(addresses[interface], sizeof addresses[0], "%s", dottedText);
  return OK;
}

}  // namespace vx
