#pragma once
// Runs a program as a test or benchmark would from a shell: with extra environment
// variables, its standard output collected line by line with the time each line came.
// Failures to start throw std::runtime_error.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace halcyra::test_support {

struct OutputLine {
  std::chrono::nanoseconds at;  // since the start
  std::string text;             // without the line feed
};

struct ProcessResult {
  int exit_status = -1;  // -1 when it was killed at the time-out or by a signal
  int signal = 0;        // the signal that ended it, 0 when it exited
  std::vector<OutputLine> lines;
  std::string standard_error;
  std::chrono::nanoseconds took{};
  rusage usage{};  // of the process alone: CPU times, peak resident size

  std::vector<std::string> texts() const;
};

// How the process ended and everything it printed, for a failing check's message.
std::string describe(const ProcessResult& run);

// Runs `argv` (the program is looked up on PATH) with `environment` entries ("NAME=value")
// added to this process's environment, and kills it after `timeout`. `watch`, when given,
// is called with the process id about every 100 ms while the process runs.
ProcessResult run_process(const std::vector<std::string>& argv,
                          const std::vector<std::string>& environment,
                          std::chrono::milliseconds timeout,
                          const std::function<void(pid_t)>& watch = {});

// Starts `argv` (looked up on PATH) as a child that is killed when the calling thread ends, so
// that no peer outlives a test that crashes or is killed at its time-out. Standard input reads
// /dev/null; standard output and error go to `output` (created or emptied), or to /dev/null
// when it is empty. Throws std::runtime_error when it cannot fork; a program that cannot start
// exits 127.
pid_t start_child(const std::vector<std::string>& argv, const std::filesystem::path& output = {});

}  // namespace halcyra::test_support
