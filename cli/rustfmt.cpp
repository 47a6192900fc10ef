#include "rustfmt.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern char** environ;

namespace morvith::cli {

namespace {

constexpr int kTimeoutMs = 60 * 1000;  // a formatter that hangs must not hang the CLI

// A file descriptor closed when it goes out of scope.
class Fd {
 public:
  Fd() = default;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

bool make_pipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  read_end.reset(fds[0]);
  write_end.reset(fds[1]);
  // The child gets its ends through dup2 only: none of them may stay open in it.
  return ::fcntl(fds[0], F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(fds[1], F_SETFD, FD_CLOEXEC) == 0;
}

// Ignores SIGPIPE while alive, so a formatter that exits before reading all its input makes
// write() fail with EPIPE instead of killing the CLI.
class IgnoreSigpipe {
 public:
  IgnoreSigpipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &saved_);
  }
  ~IgnoreSigpipe() { ::sigaction(SIGPIPE, &saved_, nullptr); }

 private:
  struct sigaction saved_ {};
};

// Writes `input` to `to_child` and reads the child's output until it closes, both at once so
// neither side blocks on a full pipe. False on a read or write error or at the deadline.
bool exchange(const std::string& input, Fd& to_child, Fd& from_child, std::string& output) {
  ::fcntl(to_child.get(), F_SETFL, O_NONBLOCK);
  size_t written = 0;
  if (input.empty()) to_child.reset();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
  char chunk[65536];
  while (from_child.get() >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fds[2] = {{from_child.get(), POLLIN, 0}, {to_child.get(), POLLOUT, 0}};
    const nfds_t count = to_child.get() >= 0 ? 2 : 1;
    if (::poll(fds, count, static_cast<int>(left.count())) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (count == 2 && fds[1].revents != 0) {
      ssize_t n = ::write(to_child.get(), input.data() + written, input.size() - written);
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
      if (n > 0) written += static_cast<size_t>(n);
      if (written == input.size()) to_child.reset();  // end of input
    }
    if (fds[0].revents != 0) {
      ssize_t n = ::read(from_child.get(), chunk, sizeof chunk);
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
      if (n == 0) from_child.reset();
      if (n > 0) output.append(chunk, static_cast<size_t>(n));
    }
  }
  return written == input.size();
}

}  // namespace

std::optional<std::string> format_with_rustfmt(const std::string& source) {
  Fd child_in, to_child, from_child, child_out;
  if (!make_pipe(child_in, to_child) || !make_pipe(from_child, child_out)) return std::nullopt;

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
  posix_spawn_file_actions_adddup2(&actions, child_in.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, child_out.get(), STDOUT_FILENO);
  // Its complaints about text it cannot format are not the user's concern: the plain printer's
  // text is printed instead.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>("rustfmt"), const_cast<char*>("--edition"),
                  const_cast<char*>("2021"), nullptr};
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, "rustfmt", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  child_in.reset();
  child_out.reset();
  if (spawned != 0) return std::nullopt;

  std::string output;
  bool exchanged;
  {
    IgnoreSigpipe guard;
    exchanged = exchange(source, to_child, from_child, output);
  }
  to_child.reset();
  from_child.reset();
  if (!exchanged) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!exchanged || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      (output.empty() && !source.empty())) {
    return std::nullopt;
  }
  return output;
}

}  // namespace morvith::cli
