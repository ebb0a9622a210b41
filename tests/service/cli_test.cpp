// The svc command-line tool as a user runs it, against the controller, in paced time.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "service/ZqDataTypeIO.h"
#include "tests/service/accounts.h"
#include "tests/service/rig.h"
#include "tests/service/svc_tool.h"
#include "tests/support/command.h"
#include "tests/support/tempname.h"

namespace {

// The tool's limit on a password is the controller's on a string argument.
static_assert(vx::kLongestAccountPassword == kZqStringBytes - 1);

using ToolRun = support::CommandRun;

TEST(SvcTool, ReadsWritesAndFetchesTheDefinitionAsAUserDoes) {
  rig::Controller c(1.0);
  rig::installAccounts();
  const std::string port = "--port " + std::to_string(c.port());
  const std::string login = port + " --user service";
  const std::string password = "SVC_PASSWORD=s3rvice";

  ToolRun r = svcTool(port + " ping");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok\n");

  r = svcTool(login + " read SVC.GAIN.IN SVC.LABEL.IN SVC.COUNT.IN", password);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "svc: logged in at level 11\nSVC.GAIN.IN = 100\nSVC.LABEL.IN = abc\nSVC.COUNT.IN = 5\n");

  r = svcTool(login + " write SVC.COUNT.IN 7", password);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(c.app.getInt("SVC.COUNT.IN"), 7);
  r = svcTool(login + " write SVC.COUNT.IN 70", password);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("outside its limits"), std::string::npos) << r.out;
  // A password longer than the controller takes is not sent, to be answered as a bad request.
  r = svcTool(login + " read SVC.GAIN.IN", "SVC_PASSWORD=" + std::string(128, 'p'));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("svc: login: the controller takes a password of at most 127 bytes\n"), std::string::npos)
      << r.out;

  const std::string file = support::ownTempPath("svc_definition.xml");
  r = svcTool(port + " sid '" + file + "'");
  EXPECT_EQ(r.status, 0) << r.out;
  r = svcTool("");  // usage
  EXPECT_EQ(r.status, 2);
  int status = std::system(("xmllint --noout '" + file + "'").c_str());
  EXPECT_EQ(status, 0);
  vx::clearAccounts();
}

// A refusal of the tool's own or of the login says why in the words of its step: the value as
// apply refuses it, the login's 254 and 2 as what they mean there. Each row takes a connection of
// the eight the controller holds.
TEST(SvcTool, RefusesAValueOrALoginInTheWordsOfItsStep) {
  rig::Controller c(1.0);
  rig::installAccounts();
  const std::string port = "--port " + std::to_string(c.port());
  const std::string login = port + " --user service";
  const std::string password = "SVC_PASSWORD=s3rvice";
  ToolRun r;
  // A value the tool cannot send is refused as apply refuses it, before anything is written.
  const struct {
    const char* write;
    const char* refusal;
  } notValues[] = {
      {"SVC.COUNT.IN seven", "svc: SVC.COUNT.IN: \"seven\" is not an integer within 32 bits\n"},
      {"SVC.LABEL.IN 123456789012345678901234567890123456789",
       "svc: SVC.LABEL.IN: \"123456789012345678901234567890123456789\" is longer than 38 characters\n"},
  };
  for (const auto& n : notValues) {
    r = svcTool(login + " write " + n.write, password);
    EXPECT_EQ(r.status, 1) << n.write;
    EXPECT_EQ(r.out, std::string("svc: logged in at level 11\n") + n.refusal);
  }

  // A refused login says why in the login's own words: 254 and 2 mean other things elsewhere.
  const struct {
    const char* user;
    const char* password;
    const char* refusal;
  } refused[] = {
      {"service", "guess", "svc: login: unknown account or wrong password (254)\n"},
      {"nobody", "s3rvice", "svc: login: unknown account or wrong password (254)\n"},
      {"gone", "old", "svc: login: account disabled (2)\n"},
  };
  for (const auto& f : refused) {
    r = svcTool(port + " --user " + f.user + " read SVC.GAIN.IN", std::string("SVC_PASSWORD=") + f.password);
    EXPECT_EQ(r.status, 1) << f.user;
    EXPECT_EQ(r.out, f.refusal);
  }
  vx::clearAccounts();
}

// With its eight connections in use the controller resets a further one as it comes: the tool says
// so, where a refused connect would read as no controller at all.
TEST(SvcTool, SaysWhenTheControllerClosesTheConnectionBeforeAnswering) {
  rig::Controller c(1.0);
  std::vector<std::unique_ptr<rig::Tool>> held;
  for (int i = 0; i < 8; ++i) held.push_back(c.tool());
  const ToolRun r = svcTool("--port " + std::to_string(c.port()) + " ping");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "svc: connect: the connection was closed before any answer (is this the controller's service port?); "
            "its eight service connections may all be in use (each is freed 22 s after its last use)\n");
  for (auto& t : held) EXPECT_EQ(t->client.ping(), 0);
}

// The controller holds eight connections and frees a closed one only after 22 s: ten commands in
// one run share one connection and one login. The first that fails ends the run; one that cannot
// run stops the run before any has.
TEST(SvcTool, RunsSeveralCommandsOverOneConnection) {
  rig::Controller c(1.0);
  rig::installAccounts();
  const std::string login = "--port " + std::to_string(c.port()) + " --user service ";
  const std::string password = "SVC_PASSWORD=s3rvice";
  const auto accepted = [&] {
    int n = 0;
    for (std::size_t at = c.console.find("Accepted ZQ/TCP"); at != std::string::npos;
         at = c.console.find("Accepted ZQ/TCP", at + 1))
      ++n;
    return n;
  };

  std::string commands, expected = "svc: logged in at level 11\n";
  for (int k = 1; k <= 5; ++k) {
    const std::string count = std::to_string(k);
    commands += (k > 1 ? " ';' write SVC.COUNT.IN " : "write SVC.COUNT.IN ") + count + " \\; read SVC.COUNT.IN";
    expected += "SVC.COUNT.IN = " + count + "\n";
  }
  ToolRun r = svcTool(login + commands, password);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(accepted(), 1);

  r = svcTool(login + "write SVC.COUNT.IN 8 ';' write SVC.COUNT.IN 70 ';' write SVC.COUNT.IN 9", password);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "svc: logged in at level 11\nsvc: command 2: SVC.COUNT.IN: outside its limits, or no data (2)\n");
  EXPECT_EQ(c.app.getInt("SVC.COUNT.IN"), 8);

  // A pause between two commands, on the same connection.
  r = svcTool(login + "write SVC.COUNT.IN 6 ';' pause 0.3 ';' read SVC.COUNT.IN ';' write SVC.COUNT.IN 8", password);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "svc: logged in at level 11\nSVC.COUNT.IN = 6\n");

  for (const char* malformed : {"write SVC.COUNT.IN 3 ';' write SVC.COUNT.IN", "write SVC.COUNT.IN 3 ';' ';' ping",
                                "write SVC.COUNT.IN 3 ';' pause 21", "write SVC.COUNT.IN 3 ';' pause soon",
                                "write SVC.COUNT.IN 3 ';' pause -1", "write SVC.COUNT.IN 3 ';' account bob 1"}) {
    r = svcTool(login + malformed, password);
    EXPECT_EQ(r.status, 2) << malformed;
    EXPECT_EQ(c.app.getInt("SVC.COUNT.IN"), 8) << malformed;
  }
  EXPECT_NE(r.out.find("svc: command 2: no command \"account\""), std::string::npos) << r.out;
  EXPECT_EQ(accepted(), 3);
  vx::clearAccounts();
}

// A file of commands, one a line: blank lines and comments skipped, quoted texts with blanks, and
// the file's line named when a command fails, or when one cannot run (then before any has).
TEST(SvcTool, RunsTheCommandsOfAFile) {
  rig::Controller c(1.0);
  rig::installAccounts();
  const std::string login = "--port " + std::to_string(c.port()) + " --user service ";
  const std::string file = support::ownTempPath("svc_commands");
  std::ofstream(file) << "# set and read back\n"
                         "write SVC.LABEL.IN \"two words\"   # quoted\n"
                         "read SVC.LABEL.IN\n"
                         "\n"
                         "write SVC.GAIN.IN 105\n"
                         "read SVC.GAIN.IN\n"
                         "write SVC.COUNT.IN 70\n"
                         "read SVC.GAIN.IN\n";
  ToolRun r = svcTool(login + "run '" + file + "'", "SVC_PASSWORD=s3rvice");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "svc: logged in at level 11\nSVC.LABEL.IN = two words\nSVC.GAIN.IN = 105\nsvc: " + file +
                       ":7: SVC.COUNT.IN: outside its limits, or no data (2)\n");
  EXPECT_EQ(c.app.getText("SVC.LABEL.IN"), "two words");

  std::ofstream(file) << "write SVC.GAIN.IN 110\n\nraed SVC.GAIN.IN\n";
  r = svcTool(login + "run '" + file + "'", "SVC_PASSWORD=s3rvice");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "svc: " + file + ":3: no command \"raed\"\n");
  EXPECT_EQ(c.app.getReal("SVC.GAIN.IN"), 105.0f);
  std::remove(file.c_str());
  vx::clearAccounts();
}

// A folder or a missing file given for a command file or a settings file is not read as an empty
// one, which runs nothing and passes as done.
TEST(SvcTool, RefusesAFolderOrAMissingFileForItsFiles) {
  rig::Controller c(1.0);
  const std::string folder = support::ownTempPath("svc_folder");
  std::filesystem::create_directories(folder);
  const std::string missing = support::ownTempPath("svc_missing");
  const std::string port = "--port " + std::to_string(c.port()) + " ";
  for (const std::string& path : {folder, missing}) {
    SCOPED_TRACE(path);
    ToolRun r = svcTool(port + "run '" + path + "'");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "svc: cannot read " + path + "\n");
    r = svcTool(port + "apply '" + path + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "svc: cannot read " + path + "\n");
  }
  std::filesystem::remove(folder);
}

// Commands on standard input run as their lines arrive, their output flushed after each, so a
// program polls values over one connection while the controller goes on; the password cannot come
// from that input.
TEST(SvcTool, RunsCommandsFromStandardInputAsTheyArrive) {
  rig::Controller c(1.0);
  rig::installAccounts();
  const std::string login = "--port " + std::to_string(c.port()) + " --user service run -";
  ToolRun r = svcTool(login);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "svc: with commands on standard input the password must come from SVC_PASSWORD\n");

  SvcSession s(login, "SVC_PASSWORD=s3rvice");
  EXPECT_EQ(s.line(), "svc: logged in at level 11");
  for (int count : {5, 6, 7}) {
    c.app.setInt("SVC.COUNT.IN", count);
    s.send("read SVC.COUNT.IN");
    EXPECT_EQ(s.line(), "SVC.COUNT.IN = " + std::to_string(count));
  }
  s.send("# the gain next");
  s.send("write SVC.GAIN.IN 109");
  s.send("read SVC.GAIN.IN SVC.COUNT.IN");
  EXPECT_EQ(s.line(), "SVC.GAIN.IN = 109");
  EXPECT_EQ(s.line(), "SVC.COUNT.IN = 7");
  s.send("write SVC.COUNT.IN 11");
  EXPECT_EQ(s.line(), "svc: stdin:7: SVC.COUNT.IN: outside its limits, or no data (2)");
  EXPECT_EQ(s.finish(), 1);
  vx::clearAccounts();
}

// What a command prints must reach its destination: an account line or a value lost to a full disk
// fails the command, as does a definition that cannot be written, rather than passing as done
// with an empty file left behind.
TEST(SvcTool, FailsWhenItsOutputCannotBeWritten) {
  rig::Controller c(1.0);
  c.app.setBool("SVC.EVENTS.IN_2", true);
  c.app.runPass(0);
  const std::string settings = support::ownTempPath("svc_no_settings");
  std::ofstream(settings) << "# none\n";
  const std::string port = "--port " + std::to_string(c.port()) + " ";
  const std::string full = "svc: cannot write standard output: No space left on device\n";
  const struct {
    std::string args, error;
    std::string input = "pw";  // the password, or the commands of run -
  } cases[] = {
      {port + "ping", full},
      {port + "read SVC.COUNT.IN", full},
      {port + "list SVC.EVENTS", full},
      {port + "ids", full},
      {port + "apply '" + settings + "'", full},
      {"account probe 11", full},
      {port + "sid /dev/full", "svc: cannot write /dev/full\n"},
      {port + "run -", full, "read SVC.COUNT.IN"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.args);
    ToolRun r;
    // Standard error to the pipe, standard output to the full device.
    vx::runOffCpu(
        [&] { r = support::runCommand("echo '" + k.input + "' | '" SVC_TOOL "' " + k.args + " 2>&1 >/dev/full"); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, k.error);
  }
  std::remove(settings.c_str());
}

TEST(SvcTool, MakesAccountLinesWithoutThePassword) {
  const std::string out = support::ownTempPath("svc_account");
  ASSERT_EQ(std::system(("echo 'pass word' | '" SVC_TOOL "' account bob 3 > '" + out + "'").c_str()), 0);
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  // The hash names its algorithm and the interactive cost a person's account gets.
  EXPECT_EQ(line.rfind("bob 3 $argon2id$v=19$m=65536,t=2,p=1$", 0), 0u) << line;
  EXPECT_EQ(line.find("pass"), std::string::npos);
  ASSERT_TRUE(vx::loadAccounts(out, nullptr));
  std::int32_t level = 0;
  EXPECT_EQ(QMPMGetAccountLevel("bob", "pass word", &level)[0], '0');
  EXPECT_EQ(level, 3);
  vx::clearAccounts();
  // A negative level makes a disabled account.
  const ToolRun disabled = support::runCommand("echo 'pass word' | '" SVC_TOOL "' account carol -1");
  EXPECT_EQ(disabled.status, 0);
  EXPECT_EQ(disabled.out.rfind("carol -1 $argon2id$", 0), 0u) << disabled.out;
}

// The service protocol knows levels 0 to 15, and a negative level disables an account: svc makes
// no line for a higher level, which would reach the session cut to its low byte (271 as 15, 256
// as 0), and says so before a password is asked for.
TEST(SvcTool, AccountLevelsGoNoHigherThanFifteen) {
  for (const int level : {-1, 0, 15, 16, 256, 271}) {
    SCOPED_TRACE(level);
    const std::string text = std::to_string(level);
    const ToolRun r = support::runCommand("echo pw | '" SVC_TOOL "' account bob " + text + " 2>&1");
    if (level > 15) {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "svc: level " + text +
                           " is above 15, the highest service level; a negative level disables the account\n");
    } else {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out.rfind("bob " + text + " $argon2id$", 0), 0u) << r.out;
    }
  }
}

// No line is made that would not serve: without a password (standard input at its end), with the
// empty one, which anyone could sign in with, with one longer than a sign-in can carry, or with a
// name the accounts file cannot hold, which vornbox would refuse at its start. Each refusal leaves
// standard output empty.
TEST(SvcTool, MakesNoAccountLineThatCannotServe) {
  const std::string longest(40, 'n');
  const std::string longestPassword(127, 'p');
  const struct {
    std::string command;
    int status;
    std::string error;
  } cases[] = {
      {"'" SVC_TOOL "' account bob 3 </dev/null", 1,
       "svc: no password: standard input ended before a line; no account line made\n"},
      {"echo '' | '" SVC_TOOL "' account bob 3", 1,
       "svc: the password is empty, and an account with an empty password is no account; no account line made\n"},
      {"SVC_PASSWORD= '" SVC_TOOL "' account bob 3", 1,
       "svc: the password is empty, and an account with an empty password is no account; no account line made\n"},
      {"SVC_PASSWORD=" + longestPassword + "p '" SVC_TOOL "' account bob 3", 1,
       "svc: the controller takes a password of at most 127 bytes; no account line made\n"},
      {"echo pw | '" SVC_TOOL "' account 'bo b' 3", 2,
       "svc: the name \"bo b\" holds a blank or a '#', which the accounts file cannot hold in a name\n"},
      {"echo pw | '" SVC_TOOL "' account 'bob#2' 3", 2,
       "svc: the name \"bob#2\" holds a blank or a '#', which the accounts file cannot hold in a name\n"},
      {"echo pw | '" SVC_TOOL "' account " + longest + "n 3", 2,
       "svc: the name \"" + longest + "n\" is longer than 40 characters\n"},
      {"echo pw | '" SVC_TOOL "' account '' 3", 2, "svc: an account needs a name\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.command);
    const ToolRun r = support::runCommand(k.command + " 2>&1");
    EXPECT_EQ(r.status, k.status);
    EXPECT_EQ(r.out, k.error);
  }
  // The longest name the file holds and the longest password a sign-in carries are made, and read.
  const std::string file = support::ownTempPath("svc_longest_account");
  ASSERT_EQ(std::system(("SVC_PASSWORD=" + longestPassword + " '" SVC_TOOL "' account " + longest + " 3 > '" + file +
                         "'").c_str()),
            0);
  std::string error;
  EXPECT_TRUE(vx::loadAccounts(file, &error)) << error;
  std::int32_t level = 0;
  EXPECT_EQ(QMPMGetAccountLevel(longest.c_str(), longestPassword.c_str(), &level)[0], '0');
  vx::clearAccounts();
  std::remove(file.c_str());
}

// How a tool started for the prompt test ended: its wait status, once it has ended within the
// bound, which only keeps a broken tool from hanging the test (then it is killed and the test fails).
bool promptToolEnded(pid_t pid, int* status) {
  for (int waited = 0; waited < 60'000; waited += 10) {
    const pid_t ended = ::waitpid(pid, status, WNOHANG);
    if (ended == pid) return true;
    if (ended < 0) return false;
    ::usleep(10'000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, status, 0);
  return false;
}

// A signal that ends the tool at its password prompt, where the typing is not shown, leaves the
// terminal showing it again; the signal still ends the tool. One its caller ignores (trap '' INT,
// nohup) it ignores as well, and the account line is made once the password is typed. The tool
// starts alike however the test runner was started: the signals at their defaults or ignored as
// the case says, none blocked, and no password in its environment.
TEST(SvcTool, ASignalAtThePasswordPromptGivesTheTerminalItsEchoBack) {
  const struct {
    int signal;
    const char* trap;  // what the caller ignores
  } cases[] = {{SIGINT, ""}, {SIGTERM, ""}, {SIGINT, "trap '' INT; "}, {SIGHUP, "trap '' HUP; "}};
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // The sanitizers' options, where the runner has them, hold for the tool too.
    if (entry.rfind("PATH=", 0) == 0 || entry.find("SAN_OPTIONS=") != std::string::npos) environment.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  for (const auto& k : cases) {
    const bool ignored = k.trap[0] != '\0';
    SCOPED_TRACE(std::string(strsignal(k.signal)) + (ignored ? ", ignored" : ""));
    int master = -1, terminal = -1;
    ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
      posix_spawn_file_actions_adddup2(&actions, terminal, fd);
    posix_spawn_file_actions_addclose(&actions, master);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (const int sig : {SIGINT, SIGTERM, SIGQUIT, SIGHUP}) sigaddset(&defaults, sig);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const std::string script = std::string(k.trap) + "exec \"$0\" account bob 3";
    const char* argv[] = {"sh", "-c", script.c_str(), SVC_TOOL, nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char* const*>(argv), envp.data()), 0);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The prompt comes once the echo is off and the signals are caught.
    std::string shown;
    pollfd p{master, POLLIN, 0};
    char chunk[256];
    const auto readShown = [&](const std::string& until) {
      while (shown.find(until) == std::string::npos && ::poll(&p, 1, 30'000) == 1) {
        const ssize_t n = ::read(master, chunk, sizeof chunk);
        if (n <= 0) break;
        shown.append(chunk, static_cast<std::size_t>(n));
      }
    };
    readShown("password: ");
    termios t{};
    ASSERT_EQ(::tcgetattr(terminal, &t), 0);
    EXPECT_EQ(t.c_lflag & ECHO, 0u) << shown;
    // A signal is taken or dropped as it is sent, at the prompt: the password typed after it is read
    // only by a tool that it left running.
    ::kill(pid, k.signal);
    if (ignored) {
      EXPECT_EQ(::write(master, "pw\n", 3), 3);
    }
    int status = 0;
    ASSERT_TRUE(promptToolEnded(pid, &status)) << shown;
    if (ignored) {
      const bool made = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      EXPECT_TRUE(made) << status;
      if (made) readShown("$argon2id$");
      EXPECT_NE(shown.find("bob 3 $argon2id$"), std::string::npos) << shown;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == k.signal) << status;
    }
    ASSERT_EQ(::tcgetattr(terminal, &t), 0);
    EXPECT_NE(t.c_lflag & ECHO, 0u);
    ::close(master);
    ::close(terminal);
  }
}

// A mistyped level or port is refused by name, before a password is asked for, rather than taken
// as 0 (a level-0 account line, or a connection to port 0); a malformed command line gets the usage
// on standard error, and a request for help gets it on standard output.
TEST(SvcTool, NamesABadLevelOrPortAndGivesHelpOnRequest) {
  // What each stream holds: "" for nothing at all, else a text it must hold.
  const struct {
    const char* args;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      {"--help", 0, "  write NAME VALUE   a value by full name: booleans 0/1, decimal integers, reals, times in", ""},
      {"-h", 0, "texts (at most 38 bytes)", ""},
      {"account svc abc", 2, "", "svc: bad level 'abc': "},
      {"account bob 7x", 2, "", "svc: bad level '7x': "},
      {"account bob ''", 2, "", "svc: bad level '': "},
      {"account bob 99999999999", 2, "", "svc: bad level '99999999999': "},
      {"account bob 3 4", 2, "", "usage: svc"},
      {"--port 99999 ping", 2, "", "svc: bad port '99999': "},
      {"--port abc ping", 2, "", "svc: bad port 'abc': "},
      {"--port 0 ping", 2, "", "svc: bad port '0': "},
      {"--port ' 66' ping", 2, "", "svc: bad port ' 66': "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string run = std::string("'" SVC_TOOL "' ") + c.args + " </dev/null";
    const ToolRun out = support::runCommand(run + " 2>/dev/null");
    const ToolRun err = support::runCommand(run + " 2>&1 >/dev/null");
    EXPECT_EQ(out.status, c.status);
    for (const auto& [text, wanted] : {std::pair{out.out, c.out}, std::pair{err.out, c.err}}) {
      if (*wanted == '\0') EXPECT_EQ(text, "");
      else EXPECT_NE(text.find(wanted), std::string::npos) << text;
    }
  }
}

}  // namespace
