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

  // Holds `folder` (made when missing) for as long as this object lives; false, with why in
  // `error`, when another process holds it or the folder cannot be made or opened. A folder the
  // host cannot lock at all (one on a file system without such locks) is used unlocked, as
  // before, with why in `notice`.
  bool take(const std::string& folder, std::string& error, std::string& notice);

 private:
  int fd_ = -1;
};
