#include "cli/command.h"

namespace lumeno::cli {

// Defined in the <name>_command.cpp files.
int runHelpCommand(Arguments& args);
int runOcrCommand(Arguments& args);
int runTranscriptCommand(Arguments& args);

const std::vector<Command>& commands() {
  static const std::vector<Command> all = {
      {"help", "help", "lists the commands", runHelpCommand},
      {"ocr", "ocr [--reply] [--verbose] IMAGE",
       "reads a screenshot through the OCR client and prints its transcript", runOcrCommand},
      {"transcript", "transcript [--reply] --width W RESULT.json",
       "prints the transcript of an OCR result document", runTranscriptCommand},
  };
  return all;
}

}  // namespace lumeno::cli
