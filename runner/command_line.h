#pragma once
// The few options the runner answers itself, on the terminal, without opening a window:
// --help, --version, and an error for any other option. Every other argument (and everything
// after "--") is handed on to the application library untouched.
#include <string>
#include <vector>

namespace nurvel::runner {

struct CommandLine {
  enum class Action { run, help, version, error };
  Action action = Action::run;
  std::vector<std::string> passOn;  // the application library's arguments
  std::string message;              // what to print for help, version or error
  int exitStatus = 0;               // for help, version and error
};

// `args` without the program name; `program` is how the user called it (for the messages).
CommandLine parseCommandLine(const std::vector<std::string>& args, const std::string& program);

}  // namespace nurvel::runner
