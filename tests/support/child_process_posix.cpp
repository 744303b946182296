#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "support/child_process.h"

namespace corvane {

struct ChildProcess::Impl {
  int out_fd = -1;
  int err_fd = -1;
  int in_fd = -1;
  bool ended = false;  // reaped

  // Appends what the pipes hold; with block set, waits up to 0.1 s for something to arrive.
  void Drain(bool block, std::string& out, std::string& err) {
    char buffer[65536];
    for (;;) {
      pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
      const int ready = poll(fds, 2, block ? 100 : 0);
      if (ready <= 0) return;
      bool got = false;
      for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
        const ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
        if (n > 0) {
          (i == 0 ? out : err).append(buffer, static_cast<size_t>(n));
          got = true;
        }
      }
      if (!got) return;
    }
  }
};

std::vector<int> StopSignals() { return {SIGINT, SIGTERM, SIGHUP}; }

int InterruptSignal() { return SIGINT; }

void SetChildEnvironment(const std::string& name, const std::string& value) {
  if (value.empty()) {
    unsetenv(name.c_str());
  } else {
    setenv(name.c_str(), value.c_str(), 1);
  }
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::string& input, ChildOptions options)
    : impl_(std::make_unique<Impl>()) {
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
  impl_->in_fd = in_pipe[1];
  WriteInput(input);
  if (!options.keep_input_open) CloseInput();
  impl_->out_fd = out_pipe[0];
  impl_->err_fd = err_pipe[0];
  if (options.close_output) {
    close(impl_->out_fd);
    impl_->out_fd = -1;
  }
  if (options.close_error) {
    close(impl_->err_fd);
    impl_->err_fd = -1;
  }
  if (impl_->out_fd >= 0) fcntl(impl_->out_fd, F_SETFL, O_NONBLOCK);
  if (impl_->err_fd >= 0) fcntl(impl_->err_fd, F_SETFL, O_NONBLOCK);
}

void ChildProcess::WriteInput(const std::string& input) {
  size_t written = 0;
  while (impl_->in_fd >= 0 && written < input.size()) {
    const ssize_t n = write(impl_->in_fd, input.data() + written, input.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
}

void ChildProcess::CloseInput() {
  if (impl_->in_fd >= 0) close(impl_->in_fd);
  impl_->in_fd = -1;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !impl_->ended) {
    kill(pid_, SIGKILL);
    Wait();
  }
  CloseInput();
  if (impl_->out_fd >= 0) close(impl_->out_fd);
  if (impl_->err_fd >= 0) close(impl_->err_fd);
}

void ChildProcess::Signal(int signal) {
  if (pid_ > 0 && !impl_->ended) kill(pid_, signal);
}

void ChildProcess::Stop() { Signal(SIGTERM); }

void ChildProcess::Kill() { Signal(SIGKILL); }

std::string ChildProcess::ErrorSoFar() {
  impl_->Drain(false, out_, err_);
  return err_;
}

int ChildProcess::Wait() {
  if (pid_ <= 0) return -1;
  if (impl_->ended) return status_;
  CloseInput();
  // A child that never ends is killed after four minutes, so a hang fails the test with its
  // output instead of holding the suite until its time limit.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
  bool killed = false;
  while (!impl_->ended) {
    if (!killed && std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "child_process: %d did not end; killed\n", pid_);
      kill(pid_, SIGKILL);
      killed = true;
    }
    impl_->Drain(true, out_, err_);
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) == pid_) {
      impl_->ended = true;
      status_ = killed ? -1 : WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
  }
  // Whatever the child wrote last.
  for (int i = 0; i < 3; ++i) impl_->Drain(true, out_, err_);
  return status_;
}

}  // namespace corvane
