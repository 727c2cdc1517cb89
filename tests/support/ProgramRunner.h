// Runs one of the built programs headless and collects what it wrote.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

// Runs a shell command line with Environment ("NAME=value ..." or empty); returns the wait
// status of the run and fills Output with what it wrote to standard output and error.
inline int RunCommandForStatus(const std::string& CommandLine, std::string& Output,
                               const std::string& Environment) {
  // Mesa keeps allocations it never frees: leak reports of a sanitizer build are not ours.
  const std::string Command =
      "ASAN_OPTIONS=detect_leaks=0 " + Environment + " " + CommandLine + " 2>&1";
  FILE* Pipe = ::popen(Command.c_str(), "r");
  if (!Pipe) {
    return -1;
  }
  std::array<char, 4096> Buffer;
  Output.clear();
  while (size_t N = std::fread(Buffer.data(), 1, Buffer.size(), Pipe)) {
    Output.append(Buffer.data(), N);
  }
  return ::pclose(Pipe);
}

// Runs Program --headless Arguments, as RunCommandForStatus.
inline int RunHeadlessForStatus(const std::string& Program, const std::string& Arguments,
                                std::string& Output, const std::string& Environment) {
  return RunCommandForStatus(Program + " --headless " + Arguments, Output, Environment);
}

// The exit code of a run of RunHeadlessForStatus (-1 when it did not exit).
inline int ExitCodeOf(int Status) {
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

// As RunHeadlessForStatus, in a test: a run without a data folder of its own (XDG_DATA_HOME)
// plays in the running test's, since one copy of the game plays a data folder and tests run
// side by side.
inline int RunProgramForStatus(const std::string& Program, const std::string& Arguments,
                               std::string& Output, const std::string& Environment = "") {
  std::string DataHome;
  if (Environment.find("XDG_DATA_HOME=") == std::string::npos) {
    const ::testing::TestInfo* Test = ::testing::UnitTest::GetInstance()->current_test_info();
    DataHome = "XDG_DATA_HOME='" + ::testing::TempDir() + "/hoe-data-" +
               (Test ? std::string(Test->test_suite_name()) + "-" + Test->name() : "none") + "' ";
  }
  return RunHeadlessForStatus(Program, Arguments, Output, DataHome + Environment);
}

// The signal that ended a run of RunProgramForStatus, or 0 (the shell between reports a killed
// program as the exit status 128 + the signal when it does not hand over to the program).
inline int EndingSignal(int Status) {
  if (WIFSIGNALED(Status)) {
    return WTERMSIG(Status);
  }
  return WIFEXITED(Status) && WEXITSTATUS(Status) > 128 ? WEXITSTATUS(Status) - 128 : 0;
}

// As RunProgramForStatus; returns the program's exit code (-1 when it did not exit).
inline int RunProgram(const std::string& Program, const std::string& Arguments, std::string& Output,
                      const std::string& Environment = "") {
  return ExitCodeOf(RunProgramForStatus(Program, Arguments, Output, Environment));
}

// As RunCommandForStatus; returns the command's exit code (-1 when it did not exit).
inline int RunCommand(const std::string& CommandLine, std::string& Output,
                      const std::string& Environment = "") {
  return ExitCodeOf(RunCommandForStatus(CommandLine, Output, Environment));
}

// The crash report a run's output names ("Crash report written to <path>"), or "".
inline std::string AnnouncedCrashReport(const std::string& Output) {
  const std::string Lead = "Crash report written to ";
  const size_t Start = Output.find(Lead);
  if (Start == std::string::npos) {
    return {};
  }
  const size_t End = Output.find('\n', Start);
  return Output.substr(Start + Lead.size(), End - Start - Lead.size());
}
