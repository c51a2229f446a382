#include "framework/platform/Process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velquin::platform {

namespace {

// Programs started without waiting, collected once they have finished.
std::mutex gStartedMutex;
std::vector<pid_t> gStarted;

void CollectFinished()
{
  std::lock_guard lock(gStartedMutex);
  std::erase_if(gStarted, [](pid_t pid) {
    const pid_t r = waitpid(pid, nullptr, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

std::vector<char*> ArgvPointers(const std::vector<std::string>& argv)
{
  std::vector<char*> out;
  out.reserve(argv.size() + 1);
  for (const std::string& a : argv)
    out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// The child gets empty input, no error output and none of the host's open files.
bool PrepareChildFiles(posix_spawn_file_actions_t& actions, int stdoutFd)
{
  if (posix_spawn_file_actions_init(&actions) != 0)
    return false;
  bool ok = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0) == 0;
  if (stdoutFd >= 0)
    ok = ok && posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1) == 0;
  else
    ok = ok && posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0;
  ok = ok && posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
  if (!ok)
    posix_spawn_file_actions_destroy(&actions);
  return ok;
}

// Children start with the default signal handling, whatever the host has set up.
bool PrepareChildAttributes(posix_spawnattr_t& attr)
{
  if (posix_spawnattr_init(&attr) != 0)
    return false;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  const bool ok = posix_spawnattr_setsigmask(&attr, &none) == 0 && posix_spawnattr_setsigdefault(&attr, &all) == 0 &&
                  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
  if (!ok)
    posix_spawnattr_destroy(&attr);
  return ok;
}

bool Spawn(const std::vector<std::string>& argv, int stdoutFd, pid_t& pid)
{
  if (argv.empty() || argv[0].empty() || argv[0][0] != '/')
    return false;
  posix_spawn_file_actions_t actions;
  if (!PrepareChildFiles(actions, stdoutFd))
    return false;
  posix_spawnattr_t attr;
  if (!PrepareChildAttributes(attr))
  {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  std::vector<char*> args = ArgvPointers(argv);
  const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0;
}

} // namespace

std::string FindProgram(const std::string& name)
{
  if (name.empty() || name.find('/') != std::string::npos)
    return {};
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size())
  {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos)
      end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    // Only absolute folders: a relative PATH entry would depend on the host's working folder.
    if (!dir.empty() && dir[0] == '/')
    {
      const std::string candidate = dir + "/" + name;
      struct stat st {};
      if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    start = end + 1;
  }
  return {};
}

ProgramResult RunProgram(const std::vector<std::string>& argv, std::size_t maxOutputBytes)
{
  ProgramResult result;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    return result;
  pid_t pid = 0;
  if (!Spawn(argv, fds[1], pid))
  {
    close(fds[0]);
    close(fds[1]);
    return result;
  }
  close(fds[1]);
  result.started = true;

  char buffer[4096];
  for (;;)
  {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    const std::size_t room = maxOutputBytes - std::min(maxOutputBytes, result.output.size());
    result.output.append(buffer, std::min(room, static_cast<std::size_t>(n)));
  }
  close(fds[0]);

  int status = 0;
  pid_t r = 0;
  do
    r = waitpid(pid, &status, 0);
  while (r < 0 && errno == EINTR);
  if (r == pid && WIFEXITED(status))
    result.exitCode = WEXITSTATUS(status);
  return result;
}

bool StartProgram(const std::vector<std::string>& argv)
{
  CollectFinished();
  pid_t pid = 0;
  if (!Spawn(argv, -1, pid))
    return false;
  std::lock_guard lock(gStartedMutex);
  gStarted.push_back(pid);
  return true;
}

} // namespace velquin::platform
