/*
 * Starts a program with CreateProcess and later gathers its end and its output. StartProgram
 * builds one command line and one environment block, and hands the child inheritable handles to
 * files in the capture folder. Finish waits, reads the exit code and peak memory through the
 * process handle, closes it, and then reads the files. A failed start still yields a
 * RunningProgram, whose null process makes Finish skip the wait and report the reason in err. Of
 * the options, only the environment and the working directory are used here.
 */
#include <windows.h>
// psapi.h needs the declarations of windows.h before it.
#include <psapi.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "Platform.h"
#include "RunProgram.h"
#include "Scratch.h"

namespace veldro::testing {

// Wine shows itself by an export of its own in ntdll.
bool UnderWine() {
  // Gives a handle to a module already loaded and adds no reference, so nothing is to be freed.
  const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

struct RunningProgram::State {
  ScratchDir capture;
  HANDLE process = nullptr;
  DWORD id = 0;
  bool finished = false;
  // Why a start failed or was cut short, for the case's failure message.
  std::string harnessNote;
};

RunningProgram::RunningProgram(std::unique_ptr<State> state) : state_(std::move(state)) {}
RunningProgram::RunningProgram(RunningProgram&&) noexcept = default;

RunningProgram::~RunningProgram() {
  if (state_ && !state_->finished) Finish();
}

long RunningProgram::Id() const {
  return static_cast<long>(state_->id);
}

ProgramResult RunningProgram::Finish() {
  ProgramResult result;
  state_->finished = true;
  if (state_->process != nullptr) {
    // A program that never ends fails its case instead of holding up the suite.
    if (::WaitForSingleObject(state_->process, 120000) == WAIT_TIMEOUT) {
      ::TerminateProcess(state_->process, 999);
      state_->harnessNote += "<ended by the test after 120 s>\n";
    }
    DWORD code = 0;
    // Codes above the range of int turn negative: 0xC0000005, an access violation, arrives as
    // -1073741819.
    if (::GetExitCodeProcess(state_->process, &code)) result.exitCode = static_cast<int>(code);
    PROCESS_MEMORY_COUNTERS memory{};
    // Works after the program has ended, for as long as the handle is open; the peak is in bytes,
    // hence the division.
    if (::GetProcessMemoryInfo(state_->process, &memory, sizeof memory)) {
      result.peakResidentKiB = static_cast<long>(memory.PeakWorkingSetSize / 1024);
    }
    ::CloseHandle(state_->process);
  }
  // The console streams are text streams: compare them in their "\n" form.
  result.out = TextLines(ReadFile(state_->capture / "stdout"), "\r\n");
  result.err = TextLines(ReadFile(state_->capture / "stderr"), "\r\n") + state_->harnessNote;
  return result;
}

namespace {

// Paths the build wrote in Unix form reach the tests as they are; wine maps
// the Unix root to drive Z:.
std::string NativePath(std::string path) {
  if (!path.empty() && path.front() == '/') path = "Z:" + path;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// Quotes one argument so that the usual C runtime splitting gives it back unchanged. An empty
// argument becomes a pair of quotes, as it would otherwise vanish from the line.
std::string QuoteArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them. Before a quote each is doubled and one
    // more escapes the quote, so a\"b gets 1 * 2 + 1 = 3 backslashes; before other characters the
    // count stays.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

HANDLE InheritableFile(const std::string& path, DWORD access, DWORD disposition) {
  // The TRUE makes the handle inheritable; without it the child could not use it as a standard
  // stream.
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &security, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string EnvironmentBlock(const std::map<std::string, std::string>& changes) {
  std::map<std::string, std::string> variables;
  char* block = ::GetEnvironmentStringsA();
  // The block is a run of NUL-terminated entries, ended by an empty one.
  for (const char* entry = block; *entry != '\0'; entry += std::strlen(entry) + 1) {
    const std::string text(entry);
    // The search starts at 1 because Windows keeps entries whose names begin with an equals sign:
    // =C:=C:\work has the name =C: and the value C:\work.
    const std::size_t equals = text.find('=', 1);
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  ::FreeEnvironmentStringsA(block);
  for (const auto& [name, value] : changes) {
    // Windows names ignore case: drop any spelling of this one first.
    for (auto it = variables.begin(); it != variables.end();) {
      it = _stricmp(it->first.c_str(), name.c_str()) == 0 ? variables.erase(it) : std::next(it);
    }
    if (!value.empty()) variables[name] = value;
  }
  std::string result;
  for (const auto& [name, value] : variables) result += name + "=" + value + '\0';
  // The extra NUL is the empty entry that ends the block.
  return result + '\0';
}

}  // namespace

RunningProgram StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                            const ProgramOptions& options) {
  auto state = std::make_unique<RunningProgram::State>();
  const std::string outPath = state->capture / "stdout";
  const std::string errPath = state->capture / "stderr";
  HANDLE out = InheritableFile(outPath, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err = InheritableFile(errPath, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE in = InheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);

  std::string commandLine = QuoteArgument(NativePath(program));
  for (const std::string& argument : arguments) commandLine += " " + QuoteArgument(argument);
  // CreateProcess takes a writable command line, so it gets a mutable copy with its own
  // terminator.
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');

  std::string environment = EnvironmentBlock(options.environment);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const std::string directory =
      options.workingDirectory.empty() ? std::string() : NativePath(options.workingDirectory);
  // With no application name given, the program is taken from the first word of the line, which is
  // why its path is quoted too. TRUE lets the child inherit the three stream handles, and a null
  // directory means the test's own.
  if (::CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, environment.data(),
                       directory.empty() ? nullptr : directory.c_str(), &startup, &process)) {
    ::CloseHandle(process.hThread);
    state->process = process.hProcess;
    state->id = process.dwProcessId;
  } else {
    state->harnessNote =
        "<CreateProcess failed with error " + std::to_string(::GetLastError()) + ">\n";
  }
  ::CloseHandle(out);
  ::CloseHandle(err);
  ::CloseHandle(in);
  // The test's copies of the stream handles are closed by now; the child holds its own.
  return RunningProgram(std::move(state));
}

}  // namespace veldro::testing
