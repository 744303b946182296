#include <windows.h>

#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

#include "support/child_process.h"

namespace corvane {
namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

// One argument quoted the way the C runtime's command-line parser splits it again: backslashes
// are literal except before a quote, where they are doubled.
std::wstring Quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

void CloseIfOpen(HANDLE& handle) {
  if (handle != nullptr) CloseHandle(handle);
  handle = nullptr;
}

}  // namespace

// The child runs in a process group of its own (so a console event reaches it alone) on the
// test's console: a test run without one makes one first, since console events travel only
// within a console.
struct ChildProcess::Impl {
  HANDLE process = nullptr;
  HANDLE input = nullptr;  // our end of the child's stdin
  HANDLE output = nullptr;
  HANDLE error = nullptr;
  std::thread out_reader;
  std::thread err_reader;
  std::mutex mutex;
  std::string out_read;  // guarded by mutex
  std::string err_read;  // guarded by mutex
  bool ended = false;

  void Read(HANDLE pipe, std::string* into) {
    char buffer[65536];
    DWORD n = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
      std::scoped_lock lock(mutex);
      into->append(buffer, n);
    }
  }

  void Collect(std::string& out, std::string& err) {
    std::scoped_lock lock(mutex);
    out = out_read;
    err = err_read;
  }
};

std::vector<int> StopSignals() { return {SIGBREAK}; }

int InterruptSignal() { return SIGBREAK; }

void SetChildEnvironment(const std::string& name, const std::string& value) {
  SetEnvironmentVariableW(Wide(name).c_str(), value.empty() ? nullptr : Wide(value).c_str());
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::string& input, ChildOptions options)
    : impl_(std::make_unique<Impl>()) {
  if (GetConsoleWindow() == nullptr) AllocConsole();
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE child_in = nullptr, child_out = nullptr, child_err = nullptr;
  if (!CreatePipe(&child_in, &impl_->input, &inherit, 0) ||
      !CreatePipe(&impl_->output, &child_out, &inherit, 0) ||
      !CreatePipe(&impl_->error, &child_err, &inherit, 0)) {
    return;
  }
  for (HANDLE ours : {impl_->input, impl_->output, impl_->error}) {
    SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
  }
  std::wstring command_line = Quoted(Wide(program));
  for (const std::string& arg : args) command_line += L" " + Quoted(Wide(arg));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = child_in;
  startup.hStdOutput = child_out;
  startup.hStdError = child_err;
  PROCESS_INFORMATION info{};
  const std::wstring wide_program = Wide(program);
  if (CreateProcessW(wide_program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                     CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &info)) {
    impl_->process = info.hProcess;
    CloseHandle(info.hThread);
    pid_ = static_cast<int>(info.dwProcessId);
  } else {
    std::fprintf(stderr, "child_process: cannot start %s (error %lu)\n", program.c_str(),
                 GetLastError());
  }
  CloseHandle(child_in);
  CloseHandle(child_out);
  CloseHandle(child_err);
  WriteInput(input);
  if (!options.keep_input_open) CloseInput();
  if (options.close_output) CloseIfOpen(impl_->output);
  if (options.close_error) CloseIfOpen(impl_->error);
  if (impl_->output != nullptr) {
    impl_->out_reader = std::thread([this] { impl_->Read(impl_->output, &impl_->out_read); });
  }
  if (impl_->error != nullptr) {
    impl_->err_reader = std::thread([this] { impl_->Read(impl_->error, &impl_->err_read); });
  }
}

void ChildProcess::WriteInput(const std::string& input) {
  size_t written = 0;
  while (impl_->input != nullptr && written < input.size()) {
    DWORD n = 0;
    if (!WriteFile(impl_->input, input.data() + written, static_cast<DWORD>(input.size() - written),
                   &n, nullptr) ||
        n == 0) {
      break;
    }
    written += n;
  }
}

void ChildProcess::CloseInput() { CloseIfOpen(impl_->input); }

ChildProcess::~ChildProcess() {
  if (impl_->process != nullptr && !impl_->ended) {
    Kill();
    Wait();
  }
  CloseInput();
  // The readers end when the child's ends of the pipes are gone.
  if (impl_->out_reader.joinable()) impl_->out_reader.join();
  if (impl_->err_reader.joinable()) impl_->err_reader.join();
  CloseIfOpen(impl_->output);
  CloseIfOpen(impl_->error);
  CloseIfOpen(impl_->process);
}

void ChildProcess::Signal(int signal) {
  if (impl_->process == nullptr || impl_->ended) return;
  if (signal == SIGBREAK) {
    GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, static_cast<DWORD>(pid_));
  } else {
    std::fprintf(stderr, "child_process: signal %d cannot be sent on Windows\n", signal);
  }
}

void ChildProcess::Stop() { Signal(SIGBREAK); }

void ChildProcess::Kill() {
  if (impl_->process != nullptr && !impl_->ended) TerminateProcess(impl_->process, kKilledStatus);
}

std::string ChildProcess::ErrorSoFar() {
  impl_->Collect(out_, err_);
  return err_;
}

int ChildProcess::Wait() {
  if (impl_->process == nullptr) return -1;
  if (impl_->ended) return status_;
  CloseInput();
  // A child that never ends is killed after four minutes, so a hang fails the test with its
  // output instead of holding the suite until its time limit.
  bool killed = false;
  if (WaitForSingleObject(impl_->process, 4 * 60 * 1000) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "child_process: %d did not end; killed\n", pid_);
    TerminateProcess(impl_->process, kKilledStatus);
    WaitForSingleObject(impl_->process, INFINITE);
    killed = true;
  }
  DWORD code = 0;
  GetExitCodeProcess(impl_->process, &code);
  impl_->ended = true;
  status_ = killed ? -1 : static_cast<int>(code);
  // Whatever the child wrote last: its ends of the pipes are closed now.
  if (impl_->out_reader.joinable()) impl_->out_reader.join();
  if (impl_->err_reader.joinable()) impl_->err_reader.join();
  impl_->Collect(out_, err_);
  return status_;
}

}  // namespace corvane
