/*
 * Declares the entry point of every sub-command and gathers them into one table of Command
 * records. Each record gives a name, a usage line, a one-line summary and the function that runs
 * it, and may add details for `--help`. The table is built once and read through commands().
 */
#include "cli/command.h"

namespace lumeno::cli {

// Defined in the <name>_command.cpp files.
int runAboutCommand(Arguments& args);
// Each declaration must match its definition's signature, int(Arguments&), to fit Command::run's
// pointer type.
int runBackendCommand(Arguments& args);
int runCompleteCommand(Arguments& args);
int runDemoCommand(Arguments& args);
int runDefaultsCommand(Arguments& args);
int runHelpCommand(Arguments& args);
int runHistoryCommand(Arguments& args);
int runOcrCommand(Arguments& args);
int runPagesCommand(Arguments& args);
int runPromptCommand(Arguments& args);
int runRunCommand(Arguments& args);
int runServeCommand(Arguments& args);
int runServicesCommand(Arguments& args);
int runTranscriptCommand(Arguments& args);

// The table is a function-local static, so it is built on the first call, with initialization that
// the language makes thread-safe. The returned reference stays valid for the rest of the process.
const std::vector<Command>& commands() {
  // Entries are in alphabetical order of name, and each is aggregate-initialized in Command's
  // field order: name, usage, summary, run, details. Only "run" gives details, as text broken by
  // "\n"; every other entry keeps details empty, so its `--help` shows no extra lines. Adjacent
  // string literals, such as those in the "run" usage, are joined at compile time.
  static const std::vector<Command> all = {
      {"about",
       "about show | set [--name N] [--age A] [--interests \"a, b\"] [--style \"...\"] | clear",
       "shows, sets or clears what the prompts may say about you (the containing app's \"About "
       "me\")",
       runAboutCommand},
      {"backend", "backend show | set URL [--model M] [--key-stdin] | test | reset",
       "shows or sets the AI back end (an OpenAI-compatible server, or the offline samples); "
       "the key is read from standard input",
       runBackendCommand},
      {"complete", "complete --kind KIND [--stream] [--verbose] PROMPT",
       "sends PROMPT through the completion client and prints the answer", runCompleteCommand},
      {"defaults",
       "defaults read|write|delete SUITE [KEY [VALUE | -string T | -int N | -array A ...]]",
       "reads and writes the settings suites (\"standard\", \"group.corvel.tavish.lumeno.common\")",
       runDefaultsCommand},
      {"demo", "demo", "prints every feature's pages and one sample prompt", runDemoCommand},
      {"help", "help [COMMAND]", "lists the commands, or prints one command's usage",
       runHelpCommand},
      {"history", "history [list | clear]",
       "lists the answers the keyboard kept, newest first, one a line (a line break inside an "
       "answer is written \\n, a backslash \\\\), or forgets them all",
       runHistoryCommand},
      {"ocr", "ocr [--reply] [--bubbles] [--verbose] IMAGE [IMAGE...]",
       "reads a screenshot through the OCR client and prints its transcript; several screenshots "
       "of one chat, top to bottom, give one transcript",
       runOcrCommand},
      {"pages", "pages [FEATURE]",
       "prints a feature's page tree (all three without FEATURE) with each page's kind and input",
       runPagesCommand},
      {"prompt",
       "prompt --path PATH [--input T] [--language L] [--tone NAME|none] [--seed N] [--verbose]",
       "prints the prompt a journey would send, e.g. --path \"Openers/Craft a poem/Use her name in "
       "a poem\"",
       runPromptCommand},
      {"run",
       "run --path PATH [--input T | --screenshot FILE...] [--host-text T] [--repeat] [--language "
       "L] "
       "[--tone NAME|none] "
       "[--suggestions 1|3 [--pick K]] [--stream] [--bubbles] [--undo] [--timeout S] [--verbose] "
       "[--trace]",
       "drives the keyboard on the simulated phone through a journey and prints the message field",
       runRunCommand,
       "PATH names a page by the titles leading to it (\"Openers/Craft a poem/Use her name in a "
       "poem\"),\nas `lumeno pages` lists them.\n"
       "Exit codes: 0 done, the field printed; 1 the generation or the screenshot failed (why on "
       "stderr);\n2 bad arguments or path; 3 no answer within the timeout.\n"},
      {"serve", "serve [--port N] [--no-full-access] [--dark] [--verbose]",
       "shows the simulated phone in the browser (default port 8080) until interrupted",
       runServeCommand},
      {"services",
       "services [--host A] [--proxy-port N] [--ocr-port N] [--ocr-store redis://H:P/DB] "
       "[--ocr-public-url URL] [--public-host NAMES] [--trusted-proxy ADDRESSES] [--ocr-queue N] "
       "[--ocr-queue-mib N] [--ocr-claim-timeout S] [--no-client-shares]",
       "runs the embedded completion proxy and OCR read service (127.0.0.1 unless --host) until "
       "interrupted",
       runServicesCommand},
      {"transcript", "transcript [--reply] --width W RESULT.json",
       "prints the transcript of an OCR result document", runTranscriptCommand},
  };
  // Every call returns the same table; callers never get a copy.
  return all;
}

}  // namespace lumeno::cli
