/*
 * Splits the runner's arguments, in one left-to-right walk, into options it answers itself and the
 * rest it hands on.
 */
#include "command_line.h"

namespace nurvel::runner {

CommandLine parseCommandLine(const std::vector<std::string>& args, const std::string& program) {
  CommandLine result;
  // Stays true until the first bare "--"; after that, every argument goes to passOn, even
  // "--help".
  bool options = true;
  for (const std::string& arg : args) {
    if (options && arg == "--") {
      options = false;
      continue;
    }
    // A lone "-" or any word not starting with a dash is an argument, not an option, so "-" and
    // "foo" both go to passOn and the walk goes on.
    if (!options || arg.size() < 2 || arg[0] != '-') {
      result.passOn.push_back(arg);
      continue;
    }
    // Help and version return at once, so later arguments are neither collected nor checked, and
    // exitStatus stays 0.
    if (arg == "--help" || arg == "-h") {
      result.action = CommandLine::Action::help;
      result.message = "Usage: " + program + " [OPTION]... [--] [ARGUMENT]...\n"
                       "Sarvel Hadith: read and search the classical hadith literature.\n"
                       "\n"
                       "  -h, --help     show this help and exit\n"
                       "      --version  show the version and exit\n"
                       "  --             hand every following argument on as it is\n"
                       "\n"
                       "Other arguments are handed on to the application, which ignores them.\n";
      return result;
    }
    if (arg == "--version") {
      result.action = CommandLine::Action::version;
      result.message = std::string("Sarvel Hadith ") + NURVEL_VERSION + "\n";
      return result;
    }
    // The first unknown option ends the parse: "-x --help" must not show the help.
    result.action = CommandLine::Action::error;
    result.message = program + ": unrecognized option '" + arg + "'\nTry '" + program +
                     " --help' for more information.\n";
    result.exitStatus = 2;
    return result;
  }
  // No option stopped the walk, so action is still run.
  return result;
}

}  // namespace nurvel::runner
