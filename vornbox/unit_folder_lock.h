// One controller to an application folder: two writing the same configuration file and logs would
// each overwrite what the other had saved, and neither would say so.
#pragma once
#include <string>

class UnitFolderLock {
 public:
  UnitFolderLock() = default;
  UnitFolderLock(const UnitFolderLock&) = delete;
  UnitFolderLock& operator=(const UnitFolderLock&) = delete;
  ~UnitFolderLock();

  // Holds `folder` (made when missing) for as long as this object lives; false, with what stands
  // in the way in `error`, when another process holds it or it cannot be opened.
  bool take(const std::string& folder, std::string& error);

 private:
  int fd_ = -1;
};
