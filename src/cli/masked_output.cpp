#include "cli/masked_output.h"

#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>
#include <string_view>

#include "platform/secrets.h"

namespace lumeno::cli {

// Passes what is written on to the stream's own buffer, masked. Console lines come from the HTTP
// worker as well as the main thread: writes are taken one at a time.
class MaskedOutput::MaskingBuffer : public std::streambuf {
 public:
  explicit MaskingBuffer(std::ostream& stream) : stream_(stream), target_(stream.rdbuf(this)) {}
  ~MaskingBuffer() override {
    {
      std::lock_guard lock(mutex_);
      write(mask_.finish());
      target_->pubsync();
    }
    stream_.rdbuf(target_);
  }
  MaskingBuffer(const MaskingBuffer&) = delete;
  MaskingBuffer& operator=(const MaskingBuffer&) = delete;

 protected:
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    std::lock_guard lock(mutex_);
    write(mask_.add(std::string_view(bytes, static_cast<std::size_t>(count))));
    return count;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    xsputn(&byte, 1);
    return c;
  }
  // A flush sends on what may be shown; what is held back waits for the text after it.
  int sync() override {
    std::lock_guard lock(mutex_);
    return target_->pubsync();
  }

 private:
  void write(const std::string& shown) {
    if (!shown.empty()) target_->sputn(shown.data(), static_cast<std::streamsize>(shown.size()));
  }

  std::ostream& stream_;
  std::streambuf* target_;
  std::mutex mutex_;
  platform::SecretMaskingStream mask_;
};

MaskedOutput::MaskedOutput()
    : out_(std::make_unique<MaskingBuffer>(std::cout)),
      err_(std::make_unique<MaskingBuffer>(std::cerr)) {}

MaskedOutput::~MaskedOutput() = default;

}  // namespace lumeno::cli
