#pragma once

// Runs a program as a child process for tests: its standard output and error are collected,
// stops can be sent to it while it runs, and its exit status is returned. One form per platform
// (child_process_posix.cpp: fork/exec, pipes, signals; child_process_win.cpp: CreateProcessW,
// pipes, console control events, TerminateProcess), chosen by tests/support/CMakeLists.txt.
// One thread owns an object.

#include <memory>
#include <string>
#include <vector>

namespace corvane {

struct ChildOptions {
  bool keep_input_open = false;  // stdin stays open after `input` (WriteInput, CloseInput)
  bool close_output = false;     // nobody reads stdout: a write to it fails (POSIX: SIGPIPE)
  bool close_error = false;      // the same for stderr
};

// The exit status Wait returns for a child ended by Kill (128 + SIGKILL, as a shell says it).
inline constexpr int kKilledStatus = 137;

// The stop requests a console program can be sent, by the signal number its handler sees (it
// ends with 128 + that number when it stops at once): SIGINT, SIGTERM and SIGHUP on POSIX;
// Ctrl-Break (SIGBREAK) on Windows, where Ctrl-C cannot be sent to one process alone.
std::vector<int> StopSignals();
// The one a user's Ctrl-C is tested with: SIGINT on POSIX, SIGBREAK on Windows.
int InterruptSignal();

// Sets a variable of this process's environment, which the children started afterwards inherit;
// an empty value removes it.
void SetChildEnvironment(const std::string& name, const std::string& value);

class ChildProcess {
 public:
  // Starts the program with the arguments; stdin reads `input`.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::string& input = "", ChildOptions options = {});
  ~ChildProcess();  // Kills a child that still runs.
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Sends one of StopSignals() (or InterruptSignal()).
  void Signal(int signal);
  // Asks the child to end the way a service manager does: SIGTERM on POSIX, Ctrl-Break on
  // Windows.
  void Stop();
  // Ends the child at once; Wait then returns kKilledStatus.
  void Kill();
  int pid() const { return pid_; }
  // More input, and its end (with keep_input_open). Wait closes the input too.
  void WriteInput(const std::string& input);
  void CloseInput();
  // Waits for the end; returns the exit status (128 + signal for a child a signal killed), or
  // -1 when the child could not be started or did not end within four minutes (it is killed).
  int Wait();
  // Reads what the child wrote so far to stderr (without waiting for its end).
  std::string ErrorSoFar();

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  struct Impl;  // the platform's handles and buffers
  std::unique_ptr<Impl> impl_;
  int pid_ = -1;
  int status_ = -1;
  std::string out_;
  std::string err_;
};

}  // namespace corvane
