/*
 * Starts child programs and collects what they print. run_process forks a child whose standard
 * output and error go into two pipes. It then polls both pipes from the parent until each reaches
 * end of file, and kills the child once the deadline passes. Output is split into timed lines and
 * error is kept as one string; wait4 then reaps the child for its status and resource usage.
 * start_child forks a child that is left running, its output sent to a file, for the caller to
 * end.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace halcyra::test_support {

// Keeps only the text of each line, in the order the lines arrived, and drops their times.
std::vector<std::string> ProcessResult::texts() const {
  std::vector<std::string> out;
  for (const auto& line : lines) out.push_back(line.text);
  return out;
}

// e.g. a run that exited 1 after printing "a" and "b" gives "exit 1, signal 0\n  a\n  b\n",
// followed by the raw standard error.
std::string describe(const ProcessResult& run) {
  std::string out =
      "exit " + std::to_string(run.exit_status) + ", signal " + std::to_string(run.signal) + "\n";
  for (const auto& line : run.lines) out += "  " + line.text + "\n";
  return out + run.standard_error;
}

pid_t start_child(const std::vector<std::string>& argv, const std::filesystem::path& output) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // execvp needs the argument array to end with a null pointer.
  args.push_back(nullptr);
  const std::string out = output.empty() ? "/dev/null" : output.string();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // PR_SET_PDEATHSIG sends SIGKILL to the child when the thread that forked it ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int in = open("/dev/null", O_RDONLY);
    const int log = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(log, 1);
    dup2(log, 2);
    execvp(args[0], args.data());
    // Reached only when execvp fails; _exit skips the atexit handlers and stdio buffers copied
    // from the parent.
    _exit(127);
  }
  return pid;
}

ProcessResult run_process(const std::vector<std::string>& argv,
                          const std::vector<std::string>& environment,
                          std::chrono::milliseconds timeout,
                          const std::function<void(pid_t)>& watch) {
  // Both pipes are close-on-exec. The dup2 copies on 1 and 2 survive exec, while the original ends
  // close in the child.
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(out[1], 1);
    dup2(err[1], 2);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    // putenv here changes only the child's copy of the environment, so the entries add to or
    // override the inherited variables.
    for (const auto& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  // The parent must drop its write ends, or read never returns 0 and the loop below never ends.
  close(out[1]);
  close(err[1]);

  ProcessResult result;
  std::string partial;
  bool out_open = true, err_open = true, killed = false;
  const auto deadline = start + timeout;
  // Runs until both pipes reach end of file, not until the child exits, so output left in the
  // pipes after a kill is still read.
  while (out_open || err_open) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // SIGKILL is sent only once, and after it `watch` is no longer called.
    if (left.count() <= 0 && !killed) {
      kill(pid, SIGKILL);
      killed = true;
    }
    if (watch && !killed) watch(pid);
    pollfd fds[2] = {{out_open ? out[0] : -1, POLLIN, 0}, {err_open ? err[0] : -1, POLLIN, 0}};
    // Waits at most 100 ms, so the deadline and `watch` are checked at about that pace; e.g. with
    // 30 ms left it waits 30 ms. poll ignores a closed pipe's -1, and a time-out or error just
    // restarts the loop.
    if (poll(fds, 2, killed ? 100 : static_cast<int>(std::min<long>(left.count(), 100))) <= 0)
      continue;
    char buffer[4096];
    if (fds[0].revents) {
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      // End of file arrives as POLLHUP, after which read returns 0.
      if (n <= 0) {
        out_open = false;
      } else {
        // Every line completed by one read gets the time of that read.
        const auto at = std::chrono::steady_clock::now() - start;
        partial.append(buffer, std::size_t(n));
        for (std::size_t end; (end = partial.find('\n')) != std::string::npos;) {
          result.lines.push_back({at, partial.substr(0, end)});
          partial.erase(0, end + 1);
        }
      }
    }
    if (fds[1].revents) {
      const ssize_t n = read(err[0], buffer, sizeof buffer);
      if (n <= 0)
        err_open = false;
      else
        result.standard_error.append(buffer, std::size_t(n));
    }
  }
  // Text after the last line feed still becomes a line, timed at the end.
  if (!partial.empty()) result.lines.push_back({std::chrono::steady_clock::now() - start, partial});
  close(out[0]);
  close(err[0]);
  int status = 0;
  wait4(pid, &status, 0, &result.usage);
  result.took = std::chrono::steady_clock::now() - start;
  // A killed child keeps exit_status -1, even if it exited by itself after the kill was sent.
  if (WIFEXITED(status) && !killed) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace halcyra::test_support
