/*
 * Builds the offline chat-completions answer. offlineAnswer takes the newest text user message and
 * "n" from the request and passes them to offlineReplyTexts. That reads the prompt and takes its
 * pool from offlineTexts, or else from the prompt's quoted examples put in tone, then draws the
 * wanted number of different texts. With a RecentOfflineAnswers, texts already given for the same
 * request key come after unseen ones, oldest first, and the choice is remembered afterwards, so
 * given() is read before remember().
 */
#include "proxy/offline_responder.h"

#include <algorithm>
#include <chrono>
#include <sstream>
#include <utility>

#include "proxy/offline_prompt.h"
#include "proxy/offline_texts.h"

namespace lumeno::proxy {

namespace {

// Counts blank-separated words by stream extraction; empty or all-blank text gives 0. The usage
// block reports these counts as tokens.
std::size_t wordCount(std::string_view text) {
  std::istringstream words{std::string(text)};
  std::size_t count = 0;
  for (std::string word; words >> word;) ++count;
  return count;
}

// The last non-empty line without what precedes its first ": " (the page's instruction, or a
// "girl: " label), which leaves the user's own text.
std::string userTextOfLastLine(std::string_view text) {
  // Trailing blanks are dropped first, so a prompt ending in "\n\n" still yields its last written
  // line; an all-blank prompt gives "".
  const auto end = text.find_last_not_of(" \t\r\n");
  if (end == std::string_view::npos) return "";
  text = text.substr(0, end + 1);
  if (const auto start = text.find_last_of('\n'); start != std::string_view::npos) {
    text = text.substr(start + 1);
  }
  // Only the first ": " of the line is cut, e.g. "girl: so: what now?" gives "so: what now?"; a
  // line without one comes back whole.
  if (const auto colon = text.find(": "); colon != std::string_view::npos) {
    text = text.substr(colon + 2);
  }
  return std::string(text);
}

// The content of the last user message whose content is text.
std::optional<std::string> lastUserPrompt(const nlohmann::json& request) {
  // Walks from the newest message back; a user message whose content is not a string (an array of
  // parts, say) is skipped, so an earlier text message can answer instead. No messages array or no
  // such message gives nullopt.
  if (!request.is_object()) return std::nullopt;
  auto messages = request.find("messages");
  if (messages == request.end() || !messages->is_array()) return std::nullopt;
  for (auto it = messages->rbegin(); it != messages->rend(); ++it) {
    if (!it->is_object() || it->value("role", "") != "user") continue;
    auto content = it->find("content");
    if (content != it->end() && content->is_string()) return content->get<std::string>();
  }
  return std::nullopt;
}

// Draws texts of `pool` at random, without putting back, onto the end of `chosen` until it
// holds `count`; a text already chosen is not chosen twice.
void drawInto(std::vector<std::string> pool, std::size_t count, platform::Random& random,
              std::vector<std::string>& chosen) {
  // A partial Fisher-Yates shuffle: step i swaps pool[i] with pool[i + r], r from
  // random.uniform(pool.size() - i), fixing one more random text at the front. Duplicates are
  // skipped, so `chosen` can end short of `count` once the pool runs out.
  for (std::size_t i = 0; i < pool.size() && chosen.size() < count; ++i) {
    std::swap(pool[i], pool[i + random.uniform(pool.size() - i)]);
    if (std::ranges::find(chosen, pool[i]) == chosen.end()) chosen.push_back(pool[i]);
  }
}

// What a request asks, whatever examples its prompt drew: a Repeat asks the same again.
std::string requestKey(const OfflinePrompt& read) {
  // Kind, improvement and tone as their enum numbers, each followed by '/', then the material: a
  // funny poem about "hiking" gives "1/0/2/hiking". The drawn examples are left out, so prompts
  // differing only in them share one history.
  std::string key;
  for (const int part : {static_cast<int>(read.kind), static_cast<int>(read.improvement),
                         static_cast<int>(read.tone)}) {
    key += std::to_string(part) + '/';
  }
  return key + read.material;
}

}  // namespace

// Only the first block is read. For `Examples:\n"Hi",\n"Hey"\n\nRest` the start is the '\n' before
// "Hi", stepped over to the quote; `",\n"` ends "Hi" and moves to the next quote, and `"\n\n` ends
// "Hey" as the last entry, giving {"Hi", "Hey"}.
std::vector<std::string> quotedExamples(std::string_view prompt) {
  std::vector<std::string> examples;
  // The block starts at a line that opens with a quote.
  std::size_t at = prompt.starts_with('"') ? 0 : prompt.find("\n\"");
  if (at == std::string_view::npos) return examples;
  if (prompt[at] == '\n') ++at;
  while (at < prompt.size() && prompt[at] == '"') {
    const auto next = prompt.find("\",\n\"", at + 1);
    const auto last = prompt.find("\"\n\n", at + 1);
    // Whichever end mark comes first decides: a closing `"\n\n` before the next separator makes
    // this entry the last.
    if (last != std::string_view::npos && (next == std::string_view::npos || last < next)) {
      examples.emplace_back(prompt.substr(at + 1, last - at - 1));
      break;
    }
    // Entries already collected are dropped too.
    if (next == std::string_view::npos) return {};  // not a complete block
    examples.emplace_back(prompt.substr(at + 1, next - at - 1));
    at = next + 3;
  }
  return examples;
}

// A linear search over at most kRememberedRequests entries. An unknown request gets a shared
// static empty vector. The reference points into entries_ and does not outlast the next
// remember(), which is why offlineReplyTexts copies it.
const std::vector<std::string>& RecentOfflineAnswers::given(const std::string& request) const {
  static const std::vector<std::string> kNone;
  const auto found = std::ranges::find(entries_, request, &Entry::first);
  return found == entries_.end() ? kNone : found->second;
}

void RecentOfflineAnswers::remember(std::string request, const std::vector<std::string>& texts) {
  auto found = std::ranges::find(entries_, request, &Entry::first);
  // An existing entry is moved out and erased, so it goes back in at the end as the most recently
  // asked request.
  Entry entry = found == entries_.end() ? Entry{std::move(request), {}} : std::move(*found);
  if (found != entries_.end()) entries_.erase(found);
  // The first choice, the one written, counts as given last.
  for (auto text = texts.rbegin(); text != texts.rend(); ++text) {
    std::erase(entry.second, *text);
    entry.second.push_back(*text);
  }
  // Keeps only the newest kRememberedTexts texts.
  if (entry.second.size() > kRememberedTexts) {
    entry.second.erase(entry.second.begin(),
                       entry.second.end() - static_cast<std::ptrdiff_t>(kRememberedTexts));
  }
  // A re-asked request was just erased, so this drops the least recently asked one only when a new
  // request arrives at capacity.
  if (entries_.size() >= kRememberedRequests) entries_.pop_front();
  entries_.push_back(std::move(entry));
}

std::string offlineReplyText(std::string_view prompt, platform::Random& random) {
  // front() cannot fail: offlineReplyTexts always returns at least one text.
  return offlineReplyTexts(prompt, 1, random).front();
}

std::vector<std::string> offlineReplyTexts(std::string_view prompt, std::size_t count,
                                           platform::Random& random, RecentOfflineAnswers* recent) {
  // Its own texts from her name and the user's material first; else the prompt's examples.
  const auto read = readOfflinePrompt(prompt);
  auto pool = offlineTexts(read);
  // Without her name or material to write from, the prompt's own examples are used, with the tone
  // sentence added the same way.
  if (pool.empty()) pool = inTone(quotedExamples(prompt), read);
  // With no pool at all, the user's own last line comes back. This path never touches `recent`, so
  // nothing is remembered.
  if (pool.empty()) return {userTextOfLastLine(prompt)};
  const std::string request = requestKey(read);
  const std::vector<std::string> given =
      recent ? recent->given(request) : std::vector<std::string>{};
  // The texts not given yet, drawn at random; then those given, longest ago first.
  std::vector<std::string> fresh;
  for (const auto& text : pool) {
    if (std::ranges::find(given, text) == given.end()) fresh.push_back(text);
  }
  std::vector<std::string> chosen;
  // A count of 0 still yields one text.
  const std::size_t wanted = std::max<std::size_t>(count, 1);
  drawInto(std::move(fresh), wanted, random, chosen);
  // `given` runs oldest first, so the gap is filled with the texts given longest ago. Remembered
  // texts no longer in the pool are skipped. E.g. pool {A, B, C}, given {B, A}, count 2: fresh
  // {C}, then B, giving {C, B}.
  for (const auto& text : given) {
    const bool isInPool = std::ranges::find(pool, text) != pool.end();
    if (chosen.size() < wanted && isInPool && std::ranges::find(chosen, text) == chosen.end()) {
      chosen.push_back(text);
    }
  }
  // Every choice is recorded, not just the first, so a Repeat with n > 1 moves through the pool
  // that many at a time.
  if (recent) recent->remember(request, chosen);
  return chosen;
}

platform::Result<nlohmann::json> offlineAnswer(const nlohmann::json& request,
                                               platform::Random& random,
                                               RecentOfflineAnswers* recent) {
  const auto prompt = lastUserPrompt(request);
  if (!prompt) {
    return platform::fail("invalid_request_error", 400,
                          "'messages' must hold a user message whose content is text.");
  }
  // Without "n" one choice is given; a present "n" must be an integer in 1..kMaxOfflineChoices, so
  // a float such as 2.0 is refused.
  int count = 1;
  if (auto n = request.find("n"); n != request.end()) {
    if (!n->is_number_integer() || *n < 1 || *n > kMaxOfflineChoices) {
      return platform::fail(
          "invalid_request_error", 400,
          "'n' must be a whole number from 1 to " + std::to_string(kMaxOfflineChoices) + ".");
    }
    count = n->get<int>();
  }
  const auto texts = offlineReplyTexts(*prompt, static_cast<std::size_t>(count), random, recent);
  nlohmann::json choices = nlohmann::json::array();
  std::size_t completionTokens = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    choices.push_back({{"index", i},
                       {"message", {{"role", "assistant"}, {"content", texts[i]}}},
                       {"finish_reason", "stop"}});
    completionTokens += wordCount(texts[i]);
  }
  const auto promptTokens = wordCount(*prompt);
  // "created" is whole seconds since the system clock's epoch, and the id ends in a fresh random
  // UUID, so repeated answers do not share one.
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return nlohmann::json{
      {"id", "chatcmpl-offline-" + platform::randomUuid()},
      {"object", "chat.completion"},
      {"created", std::chrono::duration_cast<std::chrono::seconds>(now).count()},
      {"model", kOfflineModel},
      {"choices", std::move(choices)},
      {"usage",
       {{"prompt_tokens", promptTokens},
        {"completion_tokens", completionTokens},
        {"total_tokens", promptTokens + completionTokens}}},
  };
}

}  // namespace lumeno::proxy
