// The completion client's own share of a generation: building and writing the request up to the
// HTTP client, the HTTP client's hand-off to libcurl, and decoding a typical answer. The target
// is under 200 µs for all of it; the network and the model are not measured here.

#include <benchmark/benchmark.h>

#include <future>
#include <string>

#include "completion/chat_gpt_response.h"
#include "completion/network_manager.h"
#include "fakes/unused_loopback_port.h"
#include "net/http_client.h"

namespace {

using lumeno::catalogue::ConversationOpenerType;
using lumeno::completion::NetworkManager;
namespace net = lumeno::net;
namespace platform = lumeno::platform;

// About the size of a reply prompt: five examples, the instruction and a short chat.
std::string typicalPrompt() {
  std::string prompt =
      "Below are some good examples of humor in online dating conversation, just take these "
      "examples into account when coming up with result:\n";
  for (int i = 0; i < 5; ++i) {
    prompt += "\"An example opener of about this length, with a question at its end? 😄\",\n";
  }
  prompt += "\nThis is a dialog between a girl and a guy. Come up with a brief, very funny reply ";
  prompt += "(1 sentences), concise message without any preamble. It must be a reply to her last ";
  prompt += "message. Pretend that you are a comedian.\n";
  prompt += "girl: hey! saw you like hiking\nguy: guilty. you too?\ngirl: only downhill 😅\n";
  return prompt;
}

const std::string kTypicalAnswer = R"({
  "id": "chatcmpl-AbC123xyz", "object": "chat.completion", "created": 1733990400,
  "model": "gpt-4o-2024-08-06",
  "choices": [{"index": 0, "message": {"role": "assistant",
    "content": "Downhill is my favourite direction too, we should compare snack strategies sometime 😄",
    "refusal": null}, "logprobs": null, "finish_reason": "stop"}],
  "usage": {"prompt_tokens": 412, "completion_tokens": 17, "total_tokens": 429,
    "prompt_tokens_details": {"cached_tokens": 0, "audio_tokens": 0},
    "completion_tokens_details": {"reasoning_tokens": 0}},
  "system_fingerprint": "fp_9d50cb4cbc"})";

// fetchCompletion from its call until it returns: sampling, console lines (no sink), the body,
// its JSON text and the request handed to the HTTP client.
void BM_FetchCompletionCall(benchmark::State& state) {
  net::HttpClient client;
  NetworkManager manager(
      client, "http://127.0.0.1:" + std::to_string(lumeno::testing::unusedLoopbackPort()));
  const std::string prompt = typicalPrompt();
  for (auto _ : state) {
    std::promise<void> answered;
    manager.fetchCompletion(prompt, ConversationOpenerType::reply, 0,
                            [&](platform::Result<std::string>) { answered.set_value(); });
    state.PauseTiming();
    answered.get_future().wait();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FetchCompletionCall)->Unit(benchmark::kMicrosecond);

// HttpClient::start until the callback, for a request refused by the loopback peer: the worker's
// wake-up, libcurl's transfer set-up and a failed connect. An upper bound of the hand-off.
void BM_HttpHandOffToLibcurl(benchmark::State& state) {
  net::HttpClient client;
  const std::string url =
      "http://127.0.0.1:" + std::to_string(lumeno::testing::unusedLoopbackPort()) +
      "/composer/lumproxy.php";
  const std::string body(1500, 'x');
  for (auto _ : state) {
    net::HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.headers.add("Content-Type", "application/json");
    request.body = body;
    std::promise<void> answered;
    client.start(std::move(request), [&](net::HttpReply) { answered.set_value(); });
    answered.get_future().wait();
  }
}
BENCHMARK(BM_HttpHandOffToLibcurl)->Unit(benchmark::kMicrosecond);

void BM_DecodeTypicalAnswer(benchmark::State& state) {
  for (auto _ : state) {
    auto response = lumeno::completion::decodeChatGPTResponse(kTypicalAnswer);
    benchmark::DoNotOptimize(response);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTypicalAnswer.size()));
}
BENCHMARK(BM_DecodeTypicalAnswer)->Unit(benchmark::kMicrosecond);

}  // namespace
