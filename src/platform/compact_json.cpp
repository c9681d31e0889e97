/*
 * Writes JSON in its compact form by walking the value recursively: objects, arrays and strings
 * are written here, while numbers, booleans and null go through the library's own dump. A
 * well-formed string is copied in runs between the characters that need escaping, instead of byte
 * by byte. A string with ill-formed UTF-8 is abandoned and re-dumped whole by the library, so its
 * replacement characters match the library's output exactly.
 */
#include "platform/compact_json.h"

#include <string_view>

#include "platform/unicode_text.h"

namespace lumeno::platform {

namespace {

using nlohmann::json;

std::string libraryDump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Appends `text` quoted and escaped; false, with nothing appended, when it is not well-formed
// UTF-8 (the library then writes it, with its own replacements).
bool appendWellFormedString(std::string& out, std::string_view text) {
  // Remembered so that a string found ill-formed midway can be cut back off, leaving `out` as it
  // was.
  const std::size_t mark = out.size();
  out += '"';
  std::size_t copied = 0;
  // Flushes the unescaped run since `copied`, writes the replacement, and skips the escaped byte.
  const auto escape = [&](std::size_t at, std::string_view replacement) {
    out.append(text.substr(copied, at - copied));
    out.append(replacement);
    copied = at + 1;
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // Valid multi-byte sequences stay inside the current run; a length of zero marks ill-formed
      // UTF-8.
      const std::size_t length = utf8SequenceLength(text.substr(i));
      if (length == 0) {
        out.resize(mark);
        return false;
      }
      i += length;
      continue;
    }
    switch (c) {
      case '"':
        escape(i, "\\\"");
        break;
      case '\\':
        escape(i, "\\\\");
        break;
      case '\b':
        escape(i, "\\b");
        break;
      case '\f':
        escape(i, "\\f");
        break;
      case '\n':
        escape(i, "\\n");
        break;
      case '\r':
        escape(i, "\\r");
        break;
      case '\t':
        escape(i, "\\t");
        break;
      default:
        if (c < 0x20) {
          constexpr char kHex[] = "0123456789abcdef";
          const char code[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
          escape(i, std::string_view(code, sizeof code));
        }
        break;
    }
    ++i;
  }
  out.append(text.substr(copied));
  out += '"';
  return true;
}

void appendString(std::string& out, const std::string& text) {
  // The fallback dumps the whole string again through the library, with ill-formed bytes replaced.
  if (!appendWellFormedString(out, text)) out += libraryDump(json(text));
}

void append(std::string& out, const json& value) {
  switch (value.type()) {
    case json::value_t::object: {
      out += '{';
      bool isFirst = true;
      // Members come in the library's iteration order, the same order its dump writes them.
      for (const auto& [key, member] : value.items()) {
        if (!isFirst) out += ',';
        isFirst = false;
        appendString(out, key);
        out += ':';
        append(out, member);
      }
      out += '}';
      break;
    }
    case json::value_t::array: {
      out += '[';
      bool isFirst = true;
      for (const auto& element : value) {
        if (!isFirst) out += ',';
        isFirst = false;
        append(out, element);
      }
      out += ']';
      break;
    }
    case json::value_t::string:
      appendString(out, value.get_ref<const std::string&>());
      break;
    default:  // numbers, booleans, null: short, and written exactly as the library writes them
      out += libraryDump(value);
      break;
  }
}

}  // namespace

std::string compactJson(const nlohmann::json& value) {
  std::string out;
  append(out, value);
  return out;
}

}  // namespace lumeno::platform
