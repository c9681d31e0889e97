#pragma once
// One transcript from the transcripts of several screenshots of one conversation, taken top to
// bottom while scrolling, with the lines that two consecutive screenshots both show kept once.
//
// Consecutive screenshots overlap: the last lines of one are the first lines of the next. Between
// two transcripts the overlap is the longest run of lines, with the same speakers, that ends the
// earlier transcript and begins the later one. Lines are compared tolerantly, since two readings of
// one line differ: a character or two, a time read into the line, or a line cut by the screen's
// edge, read in part; and one reading may miss a line that the other has, which is kept (a line
// read on one side only costs the run as much as a matched line gains it, so a run is never
// made of such lines). Of two readings the one further from its screenshot's top or bottom is kept,
// so a line cut by the edge in one screenshot and whole in the other is kept whole. Screen chrome
// that every screenshot shows (a header above the chat, an input bar below it) is kept once: the
// earlier's header and the later's input bar. Without an overlap nothing is dropped.

#include <cstddef>
#include <string>
#include <vector>

namespace lumeno::ocr {

// The joined transcript of a chat from several screenshots keeps at most this many bytes of lines
// (joined with "\n"), so that the prompt stays within what the completion service takes; the
// oldest lines go first.
inline constexpr std::size_t kMaxJoinedTranscriptBytes = 12 * 1024;

struct JoinedTranscript {
  std::vector<std::string> lines;
  // Lines that two consecutive screenshots both showed and that were kept once.
  std::size_t overlapping = 0;
  // Oldest lines left out to keep within kMaxJoinedTranscriptBytes.
  std::size_t droppedForLength = 0;
  // The two readings of each line of the chat that two screenshots both showed (not the chrome):
  // which transcript and which of its lines.
  struct Match {
    std::size_t earlierTranscript, earlierLine, laterTranscript, laterLine;
  };
  std::vector<Match> matches;
};

// `transcripts` in the order of the conversation, each the lines of one screenshot as the OCR
// client makes them ("girl: " or "guy: " and the text in a reply transcript, the text alone
// otherwise). Pure. No transcripts give no lines; one gives its lines unchanged (but for the
// length limit).
JoinedTranscript joinTranscripts(const std::vector<std::vector<std::string>>& transcripts,
                                 std::size_t maxBytes = kMaxJoinedTranscriptBytes);

// Whether two readings of one transcript line may be the same line: the same speaker, and texts
// that differ at most by a character or two (a little more on a long line) once white space is
// folded and times are taken out. `isCutByEdge` allows one of them to be a reading of a line that
// the screen's edge cut: texts that share about half their characters.
bool isSameLine(std::string_view a, std::string_view b, bool isCutByEdge = false);

}  // namespace lumeno::ocr
