#pragma once
// The one error shape every asynchronous result carries across module boundaries.

#include <cstdint>
#include <expected>
#include <ostream>
#include <string>

namespace lumeno::platform {

struct Error {
  std::string domain;       // who failed: "curl", "HTTP", "decoding", "NSURLErrorDomain", ...
  std::int64_t code = 0;    // the domain's own code, passed through unchanged
  std::string description;  // one human-readable sentence

  friend bool operator==(const Error&, const Error&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Error& e) {
    return out << e.domain << " " << e.code << ": " << e.description;
  }
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string domain, std::int64_t code, std::string description) {
  return std::unexpected(Error{std::move(domain), code, std::move(description)});
}

}  // namespace lumeno::platform
