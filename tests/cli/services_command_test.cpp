/*
 * Starts `lumeno services` as a child process, reads what it prints line by line, and sends HTTP
 * requests to the ports that those lines announce. ServicesProcess puts the subcommand word before
 * the arguments and extracts a port from a printed address, so each test reads the announcement
 * lines in the order they arrive before connecting. The tests cover the offline completion proxy,
 * a replica that keeps its OCR operations in Redis (skipped when the Redis server is not running),
 * a store that cannot be reached, and an address others can reach with no key of its own. Each
 * test ends by terminating the child or waiting for its exit code.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fakes/redis_server.h"
#include "fakes/scoped_environment.h"
#include "fakes/unused_loopback_port.h"
#include "lumeno_child.h"

namespace lumeno::cli {
namespace {

// `lumeno services ARGUMENTS...`, its output and errors read line by line.
class ServicesProcess : public testing::LumenoChild {
 public:
  // The lambda runs before LumenoChild is constructed, so the child gets a list that starts with
  // "services". `arguments` is a by-value copy, so the caller's vector is left untouched.
  explicit ServicesProcess(std::vector<std::string> arguments)
      : LumenoChild([&] {
          arguments.insert(arguments.begin(), "services");
          return arguments;
        }()) {}
  // The port of "http://127.0.0.1:PORT" in `text`.
  static int portIn(const std::string& text) {
    const std::string base = "http://127.0.0.1:";
    const auto at = text.find(base);
    return at == std::string::npos ? 0 : std::stoi(text.substr(at + base.size()));
  }
};

TEST(ServicesCommandTest, ServesUntilTerminated) {
  // Port 0 lets the system choose a free port, which the first printed line then reports.
  ServicesProcess services({"--proxy-port", "0"});
  const std::string line = services.line();
  const int port = ServicesProcess::portIn(line);
  ASSERT_GT(port, 0) << line;
  const std::string url = "http://127.0.0.1:" + std::to_string(port);
  EXPECT_EQ(line, "completion proxy: " + url +
                      "/composer/lumproxy.php (offline responder, model \"lumeno-offline\")\n");

  httplib::Client client("127.0.0.1", port);
  // A user message for the offline responder, which needs no upstream key.
  auto answer =
      client.Post("/composer/lumproxy.php",
                  R"({"messages":[{"role":"user","content":"fix: see you"}]})", "application/json");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  // The answer is read from the first choice's message, the same shape a chat-completion reply
  // has.
  EXPECT_EQ(nlohmann::json::parse(answer->body)["choices"][0]["message"]["content"], "see you");
  // terminate reports the child's exit code; 0 means it stopped on its own terms.
  EXPECT_EQ(services.terminate(), 0);
}

// A replica of a cluster: operations in Redis, health checks for the load balancer, and on
// SIGTERM it stops taking work and exits.
TEST(ServicesCommandTest, AReplicaOnRedisAnswersChecksAndStopsOnSigterm) {
  lumeno::testing::RedisServer redis;
  if (!redis.isRunning()) GTEST_SKIP() << redis.whyNot();
  ServicesProcess services(
      {"--ocr-store", redis.url(1), "--ocr-public-url", "https://ocr.example.com"});
  // The startup lines come in a fixed order, so each line() call reads the next one. The hint
  // lines are read and discarded to keep that order.
  const int proxyPort = ServicesProcess::portIn(services.line());
  services.line();  // "  use it with LUMENO_PROXY_URL=..."
  const std::string readLine = services.line();
  const int readPort = ServicesProcess::portIn(readLine);
  ASSERT_GT(proxyPort, 0);
  ASSERT_GT(readPort, 0) << readLine;
  // The read service's line names the store URL it was given, showing the operations live in that
  // database.
  EXPECT_NE(readLine.find("(Tesseract, operations in " + redis.url(1) + ")"), std::string::npos)
      << readLine;
  services.line();  // "  use it with LUMENO_OCR_ENDPOINT=..."
  EXPECT_EQ(services.line(), "Serving on 127.0.0.1 until interrupted.\n");

  // Both listeners answer the health and readiness checks with 200.
  for (const int port : {proxyPort, readPort}) {
    httplib::Client client("127.0.0.1", port);
    for (const char* check : {"/healthz", "/readyz"}) {
      auto answer = client.Get(check);
      ASSERT_TRUE(answer) << port << check;
      EXPECT_EQ(answer->status, 200) << port << check;
    }
  }
  httplib::Client reader("127.0.0.1", readPort);
  std::ifstream file(LUMENO_SOURCE_DIR "/tests/fixtures/screenshots/chat-light-short.png",
                     std::ios::binary);
  const std::string screenshot{std::istreambuf_iterator<char>(file), {}};
  auto accepted = reader.Post("/vision/v3.2/read/analyze",
                              {{"Ocp-Apim-Subscription-Key", "7b41f9d03e8a5c26b1fd4e97a0c3582f"}},
                              screenshot, "application/octet-stream");
  ASSERT_TRUE(accepted);
  // 202 means the image was accepted for reading, and the result is to be fetched later.
  EXPECT_EQ(accepted->status, 202) << accepted->body;
  // The result location is built on the --ocr-public-url value, not on the local address.
  EXPECT_TRUE(accepted->get_header_value("Operation-Location")
                  .starts_with("https://ocr.example.com/vision/v3.2/read/analyzeResults/"));

  EXPECT_EQ(services.terminate(), 0);
  // After terminate returns, the child's remaining stdout still yields the two shutdown lines in
  // order.
  EXPECT_EQ(services.line(), "Stopping: finishing the image being read.\n");
  EXPECT_EQ(services.line(), "Stopped.\n");
}

TEST(ServicesCommandTest, AStoreThatCannotBeReachedIsOneClearLine) {
  // A port with nothing listening on it, so the connection to the store fails.
  const int port = lumeno::testing::unusedLoopbackPort();
  ServicesProcess services({"--ocr-store", "redis://127.0.0.1:" + std::to_string(port) + "/0"});
  std::string output;
  // Reads until line() returns an empty string, which ends the child's output.
  for (std::string line; !(line = services.line()).empty();) output += line;
  EXPECT_EQ(services.waitForExit(), 1);
  EXPECT_NE(output.find("the OCR read service cannot start: Redis at 127.0.0.1:" +
                        std::to_string(port) + "/0 cannot be reached"),
            std::string::npos)
      << output;
}

// Every binary carries the built-in key: it keeps nobody out of a service others can reach.
TEST(ServicesCommandTest, AnAddressOthersCanReachNeedsAKeyOfItsOwn) {
  // Binding every interface without LUMENO_OCR_KEY in the environment.
  ServicesProcess services({"--host", "0.0.0.0", "--proxy-port", "0", "--ocr-port", "0"});
  std::string output;
  for (std::string line; !(line = services.line()).empty();) output += line;
  EXPECT_EQ(services.waitForExit(), 1);
  EXPECT_NE(output.find("the OCR read service on 0.0.0.0 needs a key of its own: set "
                        "LUMENO_OCR_KEY"),
            std::string::npos)
      << output;
  // The proxy line is absent: the refusal comes before any service is announced.
  EXPECT_EQ(output.find("completion proxy:"), std::string::npos) << output;

  lumeno::testing::ScopedEnvironment environment;
  // With its own key set, the same arguments start and announce the proxy.
  environment.set("LUMENO_OCR_KEY", "a key of this deployment's own");
  ServicesProcess keyed({"--host", "0.0.0.0", "--proxy-port", "0", "--ocr-port", "0"});
  EXPECT_NE(keyed.line().find("completion proxy:"), std::string::npos);
}

}  // namespace
}  // namespace lumeno::cli
