#include "cli/command.h"

namespace lumeno::cli {

// Defined in the <name>_command.cpp files.
int runDefaultsCommand(Arguments& args);
int runHelpCommand(Arguments& args);
int runOcrCommand(Arguments& args);
int runTranscriptCommand(Arguments& args);

const std::vector<Command>& commands() {
  static const std::vector<Command> all = {
      {"defaults",
       "defaults read|write|delete SUITE [KEY [VALUE | -string T | -int N | -array A ...]]",
       "reads and writes the settings suites (\"standard\", \"group.corvel.tavish.lumeno.common\")",
       runDefaultsCommand},
      {"help", "help", "lists the commands", runHelpCommand},
      {"ocr", "ocr [--reply] [--verbose] IMAGE",
       "reads a screenshot through the OCR client and prints its transcript", runOcrCommand},
      {"transcript", "transcript [--reply] --width W RESULT.json",
       "prints the transcript of an OCR result document", runTranscriptCommand},
  };
  return all;
}

}  // namespace lumeno::cli
