// A settings file applied as a configuration tool applies it.
#pragma once
#include <functional>
#include <string>

#include "tools/svc/client.h"

namespace svc {

// Checks every line of the file against the service interface definition, and the save too, at
// the session level `level` the tool signed in at (0 without a login); then enters
// configuration mode, waits for the configuration window, writes the lines in file order, saves
// the tunables, leaves configuration mode and waits for the window to close. Errors go to standard
// error after "svc: " and `where`, the count of settings written to standard output. 0 when the
// file has been applied, 1 otherwise.
//
// A write the controller refuses stops at once, before the save, and leaves the unit in
// configuration mode: leaving it would save the settings written so far (the controller saves its
// tunables whenever configuration mode is left) and put a half-written configuration into service.
// A restart of the controller returns to the stored settings.
//
// The controller answers a save at once and saves afterwards, which may fail (a full disk): once
// the restart that leaving configuration mode brings is through, every setting is read back, over
// a new connection from `reconnect` where the restart ended this one, and one that reads otherwise
// than it was written fails the apply.
//
// reconnect: a new connection to the controller, logged in as the first; nullptr, with why (to
// follow "N settings written, but "), when none could be had.
using Reconnect = std::function<Client*(std::string* why)>;
int applySettings(Client& client, int level, const std::string& path, const std::string& where,
                  const Reconnect& reconnect);

}  // namespace svc
