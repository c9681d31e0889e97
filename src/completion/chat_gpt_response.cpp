/*
 * Decodes a chat-completion response body into a ChatGPTResponse, requiring id, object, created,
 * model, usage and choices at the top level. decodeChatGPTResponse first parses the bytes with a
 * depth limit. decode then walks the document through Decoder's checked accessors, which throw
 * DecodeFailure on the first missing, null or mistyped member. That exception is caught only at
 * the top and turned into a failed Result in the decoding domain, so a partial response is never
 * returned. Text that is not JSON is reported as dataCorrupted instead.
 */
#include "completion/chat_gpt_response.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/bounded_json.h"

namespace lumeno::completion {

namespace {

using nlohmann::json;

// Thrown inside the decoder only; decodeChatGPTResponse turns it into an Error.
struct DecodeFailure {
  DecodingError code;
  std::string description;
};

class Decoder {
 public:
  // `path` names the value for error messages, e.g. "choices[0].message".
  const json& member(const json& object, const std::string& path, std::string_view key) const {
    // A top-level key is named alone, e.g. "id", and a nested one with its dotted path, e.g.
    // "choices[0].message.role".
    const std::string where = path.empty() ? std::string(key) : path + "." + std::string(key);
    auto it = object.find(key);
    if (it == object.end()) {
      throw DecodeFailure{DecodingError::keyNotFound, "The member \"" + where + "\" is missing."};
    }
    // A member that is present but null counts as valueNotFound, which is distinct from
    // keyNotFound for an absent key.
    if (it->is_null()) {
      throw DecodeFailure{DecodingError::valueNotFound, "The member \"" + where + "\" is null."};
    }
    return *it;
  }

  static void expect(bool holds, const std::string& path, std::string_view type) {
    if (!holds) {
      throw DecodeFailure{DecodingError::typeMismatch,
                          "The member \"" + path + "\" is not " + std::string(type) + "."};
    }
  }

  std::string text(const json& object, const std::string& path, std::string_view key) const {
    const json& value = member(object, path, key);
    expect(value.is_string(), join(path, key), "a string");
    return value.get<std::string>();
  }

  // A whole number that fits 64 bits; 12.0 counts as whole, 12.5 does not.
  std::int64_t integer(const json& object, const std::string& path, std::string_view key) const {
    const json& value = member(object, path, key);
    const std::string where = join(path, key);
    // nlohmann stores non-negative integers parsed from text as unsigned, so signed ones are taken
    // directly and unsigned ones need the range check below.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
      // For example, 9223372036854775808 is refused as not a 64-bit integer.
      expect(value.get<std::uint64_t>() <= std::numeric_limits<std::int64_t>::max(), where,
             "a 64-bit integer");
      return static_cast<std::int64_t>(value.get<std::uint64_t>());
    }
    expect(value.is_number_float(), where, "an integer");
    const double number = value.get<double>();
    // The bounds are -2^63 inclusive and 2^63 exclusive, so 9.3e18 fails here instead of
    // overflowing the cast, while 12.0 passes and returns 12.
    expect(std::trunc(number) == number && number >= -0x1p63 && number < 0x1p63, where,
           "a 64-bit integer");
    return static_cast<std::int64_t>(number);
  }

  const json& object(const json& parent, const std::string& path, std::string_view key) const {
    const json& value = member(parent, path, key);
    expect(value.is_object(), join(path, key), "an object");
    return value;
  }

  static std::string join(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
  }
};

// Out-of-range values become infinities instead of an undefined narrowing.
float toFloat(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (value > kMax) return std::numeric_limits<float>::infinity();
  if (value < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

ChatGPTResponse decode(const json& document) {
  Decoder d;
  Decoder::expect(document.is_object(), "(top level)", "an object");
  ChatGPTResponse response;
  response.id = d.text(document, "", "id");
  response.object = d.text(document, "", "object");
  response.created = d.integer(document, "", "created");
  response.model = d.text(document, "", "model");
  // Only numeric usage entries are kept, as floats, and other values are skipped without error;
  // usage itself must still be an object.
  for (const auto& [key, value] : d.object(document, "", "usage").items()) {
    if (value.is_number()) response.usage[key] = toFloat(value.get<double>());
  }
  const json& choices = d.member(document, "", "choices");
  // An empty array is accepted and yields a response with no choices.
  Decoder::expect(choices.is_array(), "choices", "an array");
  for (std::size_t i = 0; i < choices.size(); ++i) {
    // The index goes into every path, so an error names the exact choice, e.g.
    // choices[1].message.content.
    const std::string path = "choices[" + std::to_string(i) + "]";
    Decoder::expect(choices[i].is_object(), path, "an object");
    ChatGPTResponse::Choice choice;
    const json& message = d.object(choices[i], path, "message");
    choice.message.role = d.text(message, path + ".message", "role");
    choice.message.content = d.text(message, path + ".message", "content");
    choice.finishReason = d.text(choices[i], path, "finish_reason");
    choice.index = d.integer(choices[i], path, "index");
    response.choices.push_back(std::move(choice));
  }
  return response;
}

}  // namespace

platform::Result<ChatGPTResponse> decodeChatGPTResponse(std::string_view bytes) {
  // Bounded: a server's answer of a million "[" must not cost a million nested arrays.
  std::string why;
  const auto document = platform::parseBoundedJson(bytes, platform::kMaxJsonDepth, &why);
  if (!document) {
    return platform::fail(std::string(kDecodingDomain),
                          static_cast<std::int64_t>(DecodingError::dataCorrupted),
                          "The data is not valid JSON: " + why);
  }
  try {
    return decode(*document);
  } catch (const DecodeFailure& failure) {
    return platform::fail(std::string(kDecodingDomain), static_cast<std::int64_t>(failure.code),
                          failure.description);
  }
}

}  // namespace lumeno::completion
