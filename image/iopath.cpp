// Kernel path names: joining, the default path, and where a kernel path lies on the host.
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "image/iosys_core.h"
#include "image/kernel.h"

namespace vx {
namespace {

constexpr std::string_view kDisk = "/HD1";

// A name that names its own device: a slash (every local device begins with one) or a
// remote-device prefix such as "host:" before the first slash.
bool isAbsolute(std::string_view name) {
  if (name.empty()) return false;
  if (name.front() == '/' || name.front() == '\\') return true;
  std::size_t colon = name.find(':');
  return colon != std::string_view::npos && colon > 0 && name.find_first_of("/\\") > colon;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

STATUS fail(int err) {
  errnoSet(err);
  return ERROR;
}

}  // namespace

STATUS pathCat(const char* folder, const char* name, char* result) {
  if (!result) return fail(EINVAL);
  std::string_view dir = folder ? folder : "";
  std::string_view file = name ? name : "";
  std::string joined;
  if (file.empty()) {
    joined = dir;
  } else if (isAbsolute(file) || dir.empty()) {
    joined = file;
  } else {
    joined = dir;
    if (joined.back() != '/' && joined.back() != '\\') joined += '/';
    joined += file;
  }
  if (joined.size() > static_cast<std::size_t>(kPathMax)) return fail(ENAMETOOLONG);
  std::memcpy(result, joined.c_str(), joined.size() + 1);
  return OK;
}

STATUS ioDefPathSet(const char* name) {
  if (!name || !isAbsolute(name)) return fail(EINVAL);
  if (std::strlen(name) > static_cast<std::size_t>(kPathMax)) return fail(ENAMETOOLONG);
  ios::Session s;
  if (!s) return fail(ENODEV);
  std::memcpy(s->defaultPath, name, std::strlen(name) + 1);
  return OK;
}

void ioDefPathGet(char* result) {
  if (!result) return;
  ios::Session s;
  if (!s) {
    result[0] = '\0';
    return;
  }
  std::memcpy(result, s->defaultPath, std::strlen(s->defaultPath) + 1);
}

namespace ios {

int hostPathOf(State& s, const char* kernelPath, std::string& hostPath) {
  if (!kernelPath || !*kernelPath) return ENOENT;
  char full[kPathMax + 1];
  if (pathCat(s.defaultPath, kernelPath, full) != OK) return ENAMETOOLONG;

  std::string_view path = full;
  if (path.substr(0, kDisk.size()) != kDisk) return ENODEV;
  path.remove_prefix(kDisk.size());
  if (!path.empty() && path.front() != '/' && path.front() != '\\') return ENODEV;

  std::vector<std::string_view> parts;
  while (!path.empty()) {
    std::size_t end = path.find_first_of("/\\");
    std::string_view part = path.substr(0, end);
    path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
    if (part.empty() || part == ".") continue;
    // Resolving ".." here could climb out of the mapped folders; no caller needs it.
    if (part == "..") return EACCES;
    parts.push_back(part);
  }

  std::size_t first;
  bool underVarnholt = !parts.empty() && sameIgnoringCase(parts[0], "Varnholt");
  if (underVarnholt && parts.size() >= 2 && sameIgnoringCase(parts[1], "Applications")) {
    hostPath = s.appDir;
    first = 2;
  } else if (underVarnholt) {
    hostPath = s.diskRoot;
    first = 1;
  } else {
    return EACCES;  // the rest of the disk is not part of the simulation
  }
  for (std::size_t i = first; i < parts.size(); ++i) {
    hostPath += '/';
    hostPath += parts[i];
  }
  return 0;
}

}  // namespace ios
}  // namespace vx
