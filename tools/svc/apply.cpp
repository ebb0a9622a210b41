#include "tools/svc/apply.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tools/svc/settings.h"

namespace svc {
namespace {

// The main sheet's configuration mode: the momentary commands that enter and leave it, its latch,
// the platform's I/O lock that it brings (only under the lock are the settings free of the step
// limit of a running control), and the window in which the configuration lists take their entries
// (open under the lock, and also in the power-up period, when the step limit still holds).
constexpr const char* kEnter = "MASTER.COMMANDS.IN_2";
constexpr const char* kLeave = "MASTER.COMMANDS.IN_3";
constexpr const char* kMode = "MASTER.LOCK_IO.LATCH";
constexpr const char* kLocked = "MASTER.IO_LOCK.B_NAME";
constexpr const char* kWindow = "MASTER.IO_LOCK_OR_PWR.B_NAME";

// In the controller's seconds. A command is seen for 1 s and the latch follows within the pass
// that sees it. The window opens once the I/O-lock request's delay (2 s, tunable up to 20 s) and
// the platform's lock are through, and closes once its off-delay (7 s, up to 20 s) and the lock's
// 2 s hold are.
constexpr std::int64_t kModeSeconds = 3;
constexpr std::int64_t kWindowSeconds = 30;
constexpr useconds_t kPollMicroseconds = 50'000;

// Ended: the connection ended where that was allowed for.
enum class Wait { Reached, TimedOut, Failed, Ended };

// A value read as the one written, by the kind it was written as.
bool sameValue(const Value& read, const Value& written) {
  switch (written.kind) {
    case kBool: return (read.word != 0) == (written.word != 0);
    case kReal: return read.asReal() == written.asReal();
    case kTime: return read.word == written.word && read.second == written.second;
    case kString: return read.text == written.text;
    default: return read.word == written.word;
  }
}

std::string counted(std::size_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

class Applier {
 public:
  Applier(Client& client, int level, const std::string& path, const std::string& where, const Reconnect& reconnect)
      : client_(&client), level_(level), path_(path), where_(where), reconnect_(reconnect) {}

  int run() {
    std::string text;
    if (!readFile(path_, &text)) return failWith("cannot read " + path_);
    const Catalog* catalog = client_->catalog();
    if (catalog == nullptr) return fail("service interface definition", client_->failure());
    const SettingsCheck checked = checkSettings(text, *catalog, level_);
    for (const std::string& refusal : checked.refusals)
      std::fprintf(stderr, "svc: %s%s:%s\n", where_.c_str(), path_.c_str(), refusal.c_str());
    // The controller would refuse the save only once every setting is written, and the unit then
    // stays in configuration mode.
    std::string saveRefused;
    if (catalog->saveLevel > level_)
      saveRefused = "saving the settings needs level " + std::to_string(catalog->saveLevel) + ", signed in at " +
                    std::to_string(level_);
    if (!checked.refusals.empty()) {
      if (!saveRefused.empty()) failWith(path_ + ": " + saveRefused);
      return failWith(path_ + ": " + counted(checked.refusals.size(), "line") + " refused; nothing written");
    }
    if (checked.settings.empty()) {
      std::printf("%s: no settings; nothing written\n", path_.c_str());
      return 0;
    }
    if (!saveRefused.empty()) return failWith(path_ + ": " + saveRefused + "; nothing written");
    for (const char* name : {kEnter, kLeave, kMode, kLocked, kWindow}) {
      const auto it = catalog->handles.find(name);
      if (it == catalog->handles.end())
        return failWith(path_ + ": the application has no configuration mode (no " + name + "); nothing written");
      handles_[name] = it->second;
    }
    int s = client_->handleOf("_CONTROL_TIME", &clock_);
    if (s != 0) return fail("_CONTROL_TIME", s);

    // Into configuration mode and its window.
    s = client_->write(handles_[kEnter], Value::boolean(true));
    if (s != 0) return fail(kEnter, s);
    Wait w = waitFor(kMode, true, kModeSeconds);
    if (w == Wait::Failed) return 1;
    if (w == Wait::TimedOut)
      return failWith(path_ +
                      ": the controller did not enter configuration mode (it enters only with the turbine stopped "
                      "and shut down); nothing written");
    w = waitFor(kLocked, true, kWindowSeconds);
    if (w == Wait::Failed) return 1;
    if (w == Wait::TimedOut) {
      s = client_->write(handles_[kLeave], Value::boolean(true));
      return failWith(path_ + ": the configuration window did not open within " + std::to_string(kWindowSeconds) +
                      " s; " + (s == 0 ? "configuration mode left" : "configuration mode could not be left") +
                      ", nothing written");
    }
    std::fprintf(stderr, "svc: %s%s: configuration window open, writing %s\n", where_.c_str(), path_.c_str(),
                 counted(checked.settings.size(), "setting").c_str());

    // The settings in file order, then saved.
    std::size_t written = 0;
    for (const Setting& setting : checked.settings) {
      s = client_->write(setting.handle, setting.value);
      if (s != 0) {
        fail(path_ + ":" + std::to_string(setting.line) + ": " + setting.name, s);
        return leftInConfiguration(written);
      }
      ++written;
    }
    s = client_->save();
    if (s != 0) {
      fail(path_ + ": save", s);
      return leftInConfiguration(written);
    }

    // Out of configuration mode, and the window shut.
    s = client_->write(handles_[kLeave], Value::boolean(true));
    if (s != 0) return fail(kLeave, s);
    w = waitFor(kMode, false, kModeSeconds);
    // Once configuration mode is left, the housekeeping task has the platform restart the control,
    // which releases the I/O lock that holds the window open; a platform that restarts the whole
    // application ends this connection with it.
    if (w == Wait::Reached) w = waitFor(kWindow, false, kWindowSeconds, true);
    if (w == Wait::Failed) return 1;
    if (w == Wait::TimedOut)
      return failWith(path_ + ": " + counted(written, "setting") +
                      " written and saved, but configuration mode did not end in time");
    if (w == Wait::Ended) {
      std::fprintf(stderr, "svc: %s%s: the control restarted; reading the settings back over a new connection\n",
                   where_.c_str(), path_.c_str());
      // The old client went with the connection the restart ended.
      std::string why;
      client_ = reconnect_(&why);
      if (client_ == nullptr)
        return failWith(path_ + ": " + counted(written, "setting") + " written, but " + why +
                        "; whether they were saved is not known");
    }
    if (readBack(checked.settings) != 0) return 1;
    std::printf("%s: %s written and saved\n", path_.c_str(), counted(written, "setting").c_str());
    return 0;
  }

 private:
  int fail(const std::string& what, int status) {
    std::fprintf(stderr, "svc: %s%s: %s (%d)\n", where_.c_str(), what.c_str(), statusText(status), status);
    return 1;
  }
  int failWith(const std::string& text) {
    std::fprintf(stderr, "svc: %s%s\n", where_.c_str(), text.c_str());
    return 1;
  }
  int leftInConfiguration(std::size_t written) {
    return failWith(path_ + ": nothing saved; the unit stays in configuration mode with " +
                    counted(written, "setting") +
                    " written, as leaving it would save them: restart the controller to return to the stored "
                    "settings, or apply a corrected file");
  }

  // What the controller holds after its restart is what it saved, unless the application changed
  // it as it started (a sampled tunable taken anew, a value held within its bounds): a setting
  // that reads otherwise was not saved, or not kept. Of a setting the file gives more than once
  // the last value was written last, and only it can read back. The first few that differ are
  // named.
  int readBack(const std::vector<Setting>& settings) {
    constexpr std::size_t kNamed = 3;
    std::map<std::uint32_t, std::size_t> last;
    for (std::size_t k = 0; k < settings.size(); ++k) last[settings[k].handle] = k;
    std::string named;
    std::size_t differing = 0;
    for (std::size_t k = 0; k < settings.size(); ++k) {
      const Setting& setting = settings[k];
      if (last[setting.handle] != k) continue;
      Value v;
      const int s = client_->read(setting.handle, &v);
      if (s != 0) {
        fail(path_ + ":" + std::to_string(setting.line) + ": " + setting.name, s);
        return failWith(path_ + ": the settings could not be read back after the restart; whether they were saved " +
                        "is not known");
      }
      if (sameValue(v, setting.value)) continue;
      if (++differing <= kNamed)
        named += (named.empty() ? "" : ", ") + setting.name + " is " + v.toText() + ", not " + setting.text;
    }
    if (differing == 0) return 0;
    if (differing > kNamed) named += " and " + counted(differing - kNamed, "other");
    return failWith(path_ + ": the settings read back otherwise after the restart (not saved, or changed by the "
                    "application as it started): " + named);
  }

  // The controller's clock in microseconds.
  int now(std::int64_t* us) {
    Value v;
    const int s = client_->read(clock_, &v);
    *us = static_cast<std::int64_t>(v.word) * 1'000'000 + v.second;
    return s;
  }

  // Until the boolean shows `want`, for at most `seconds` of the controller's time (a failed read
  // is told, unless it is the end of the connection and `endAllowed`). The value is looked at before
  // the clock, so that a slow poll never misses what has happened in time.
  Wait waitFor(const char* name, bool want, std::int64_t seconds, bool endAllowed = false) {
    std::int64_t start = 0, at = 0;
    int s = now(&start);
    while (s == 0) {
      Value v;
      if ((s = client_->read(handles_[name], &v)) != 0) break;
      if ((v.word != 0) == want) return Wait::Reached;
      if ((s = now(&at)) != 0) break;
      if (at - start > seconds * 1'000'000) return Wait::TimedOut;
      ::usleep(kPollMicroseconds);
    }
    if (endAllowed && s == kConnectionFailed) return Wait::Ended;
    fail(name, s);
    return Wait::Failed;
  }

  // The connection's client; after a restart that ended it, the new one.
  Client* client_;
  int level_;
  const std::string& path_;
  const std::string& where_;
  const Reconnect& reconnect_;
  std::uint32_t clock_ = 0;
  std::map<std::string, std::uint32_t> handles_;
};

}  // namespace

int applySettings(Client& client, int level, const std::string& path, const std::string& where,
                  const Reconnect& reconnect) {
  return Applier(client, level, path, where, reconnect).run();
}

}  // namespace svc
