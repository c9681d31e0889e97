#pragma once
// Everything the command prints on standard output and standard error is masked as
// platform/secrets.h masks it: an answer, a failure or a console line that quotes the key in use
// shows "••••" in its place, whichever command printed it and however it was cut into writes.

#include <memory>

namespace lumeno::cli {

class MaskedOutput {
 public:
  // Masks std::cout and std::cerr from now on.
  MaskedOutput();
  // Writes what was held back (the end of a text that might have begun a key) and puts the streams
  // back as they were.
  ~MaskedOutput();
  MaskedOutput(const MaskedOutput&) = delete;
  MaskedOutput& operator=(const MaskedOutput&) = delete;

 private:
  class MaskingBuffer;
  std::unique_ptr<MaskingBuffer> out_;
  std::unique_ptr<MaskingBuffer> err_;
};

}  // namespace lumeno::cli
