// Board-support calls: the clock interrupt, the symbol table of optional services, the OS
// version and the console.
#include "image/board.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "image/console.h"
#include "image/kernel_core.h"

namespace vx {

STATUS QMClkConnect(ClockHook hook, int arg) {
  Kernel* k = kernelOrNull();
  if (!k || !hook) return ERROR;
  k->connectClock([hook, arg] { hook(arg); });
  return OK;
}

STATUS QMClkDisconnect() {
  Kernel* k = kernelOrNull();
  if (!k) return ERROR;
  k->disconnectClock();
  return OK;
}

int QMSymFindByName(const char* name, void** address) {
  Kernel* k = kernelOrNull();
  if (!k || !name) return -1;
  std::lock_guard g(k->mu);
  auto it = k->symbols.find(name);
  if (it == k->symbols.end()) return -1;
  if (address) *address = it->second;
  return 0;
}

const char* vxWorksVersion() {
  Kernel* k = kernelOrNull();
  return k ? k->cfg.osVersion.c_str() : "";
}

int printf(const char* format, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (n < 0) return n;
  // A console line is text: a NUL that the format put in (a "%c" of 0) is dropped, so that it
  // never reaches the terminal or a log file.
  const std::size_t length = static_cast<std::size_t>(n) < sizeof text ? static_cast<std::size_t>(n) : sizeof text - 1;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < length; ++i)
    if (text[i] != '\0') text[kept++] = text[i];
  std::string_view out(text, kept);
  Kernel* k = kernelOrNull();
  std::function<void(std::string_view)> sink;
  if (k) {
    std::lock_guard g(k->mu);
    sink = k->console;
  }
  if (sink) {
    sink(out);
  } else {
    consoleWrite(out);
  }
  return n;
}

}  // namespace vx
