#pragma once

// Runs a program as a child process for end-to-end tests: its standard output and error are
// collected, signals can be sent to it while it runs, and its exit status is returned.

#include <sys/types.h>

#include <string>
#include <vector>

namespace corvane {

struct ChildOptions {
  bool keep_input_open = false;  // stdin stays open after `input` (WriteInput, CloseInput)
  bool close_output = false;     // nobody reads stdout: a write to it raises SIGPIPE
  bool close_error = false;      // the same for stderr
};

class ChildProcess {
 public:
  // Starts the program with the arguments; stdin reads `input`.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::string& input = "", ChildOptions options = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void Signal(int signal);
  pid_t pid() const { return pid_; }
  // More input, and its end (with keep_input_open). Wait closes the input too.
  void WriteInput(const std::string& input);
  void CloseInput();
  // Waits for the end; returns the exit status (128 + signal for a killed child).
  int Wait();
  // Reads what the child wrote so far to stderr (without waiting for its end).
  std::string ErrorSoFar();

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  void Drain(bool block);

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  int in_fd_ = -1;
  int status_ = -1;
  std::string out_;
  std::string err_;
};

}  // namespace corvane
