/*
 * Parses JSON with nlohmann's SAX interface into a DOM, while counting open arrays and objects.
 * Every event is forwarded to nlohmann's DOM builder. Opening a container past maxDepth returns
 * false, which stops sax_parse. why() then reports either the parser's own error text or the depth
 * limit.
 */
#include "platform/bounded_json.h"

namespace lumeno::platform {

namespace {

using nlohmann::json;

// Builds the document like nlohmann's own DOM parser, and stops the parse at the first array or
// object that would nest too deep.
class BoundedDomParser {
 public:
  BoundedDomParser(json& result, int maxDepth) : builder_(result, false), maxDepth_(maxDepth) {}

  bool null() { return builder_.null(); }
  bool boolean(bool value) { return builder_.boolean(value); }
  bool number_integer(json::number_integer_t value) { return builder_.number_integer(value); }
  bool number_unsigned(json::number_unsigned_t value) { return builder_.number_unsigned(value); }
  bool number_float(json::number_float_t value, const json::string_t& text) {
    return builder_.number_float(value, text);
  }
  bool string(json::string_t& value) { return builder_.string(value); }
  bool binary(json::binary_t& value) { return builder_.binary(value); }
  bool start_object(std::size_t size) {
    // The depth is raised before the container is built. With maxDepth 2, [[1]] parses but [[[1]]]
    // stops at its third bracket.
    return ++depth_ <= maxDepth_ && builder_.start_object(size);
  }
  bool key(json::string_t& value) { return builder_.key(value); }
  bool end_object() {
    // Lowering the depth on close keeps depth_ equal to the number of containers still open.
    --depth_;
    return builder_.end_object();
  }
  bool start_array(std::size_t size) { return ++depth_ <= maxDepth_ && builder_.start_array(size); }
  bool end_array() {
    --depth_;
    return builder_.end_array();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    // Keeps the library's message; returning false ends the parse.
    why_ = error.what();
    return false;
  }

  // Why the parse stopped, once it has.
  std::string why() const {
    // An empty message means the depth check stopped the parse.
    if (!why_.empty()) return why_;
    return "The document nests deeper than " + std::to_string(maxDepth_) + " levels.";
  }

 private:
  nlohmann::detail::json_sax_dom_parser<json> builder_;
  int maxDepth_;
  int depth_ = 0;
  std::string why_;
};

}  // namespace

std::optional<json> parseBoundedJson(std::string_view text, int maxDepth, std::string* why) {
  json result;
  BoundedDomParser parser(result, maxDepth);
  // With strict set, anything after the value is an error, and comments are not skipped.
  if (!json::sax_parse(text, &parser, json::input_format_t::json, true, false)) {
    if (why) *why = parser.why();
    return std::nullopt;
  }
  return result;
}

}  // namespace lumeno::platform
