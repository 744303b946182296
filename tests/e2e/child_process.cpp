#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace corvane {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::string& input, ChildOptions options) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return;
  // The argument vector is built before the fork: the test's own threads (a sandbox) may hold the
  // allocator's lock at that moment, and a child that allocates before exec would wait forever.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Writing input to a child that has ended must not end the test; the child gets the default.
  signal(SIGPIPE, SIG_IGN);
  pid_ = fork();
  if (pid_ == 0) {
    signal(SIGPIPE, SIG_DFL);
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
      close(fd);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // The input is small (a list file); write it and close, so the child sees its end.
  in_fd_ = in_pipe[1];
  WriteInput(input);
  if (!options.keep_input_open) CloseInput();
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];
  if (options.close_output) {
    close(out_fd_);
    out_fd_ = -1;
  }
  if (options.close_error) {
    close(err_fd_);
    err_fd_ = -1;
  }
  if (out_fd_ >= 0) fcntl(out_fd_, F_SETFL, O_NONBLOCK);
  if (err_fd_ >= 0) fcntl(err_fd_, F_SETFL, O_NONBLOCK);
}

void ChildProcess::WriteInput(const std::string& input) {
  size_t written = 0;
  while (in_fd_ >= 0 && written < input.size()) {
    const ssize_t n = write(in_fd_, input.data() + written, input.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
}

void ChildProcess::CloseInput() {
  if (in_fd_ >= 0) close(in_fd_);
  in_fd_ = -1;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    Wait();
  }
  CloseInput();
  if (out_fd_ >= 0) close(out_fd_);
  if (err_fd_ >= 0) close(err_fd_);
}

void ChildProcess::Signal(int signal) {
  if (pid_ > 0 && status_ < 0) kill(pid_, signal);
}

void ChildProcess::Drain(bool block) {
  char buffer[65536];
  for (;;) {
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    const int ready = poll(fds, 2, block ? 100 : 0);
    if (ready <= 0) return;
    bool got = false;
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
      if (n > 0) {
        (i == 0 ? out_ : err_).append(buffer, static_cast<size_t>(n));
        got = true;
      }
    }
    if (!got) return;
  }
}

std::string ChildProcess::ErrorSoFar() {
  Drain(false);
  return err_;
}

int ChildProcess::Wait() {
  if (pid_ <= 0) return -1;
  CloseInput();
  while (status_ < 0) {
    Drain(true);
    int raw = 0;
    const pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
  }
  // Whatever the child wrote last.
  for (int i = 0; i < 3; ++i) Drain(true);
  return status_;
}

}  // namespace corvane
