#include "reader/ocr_read_service.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "fakes/raw_http_connection.h"
#include "ocr/ocr_result.h"
#include "ocr/transcript.h"
#include "reader/memory_operation_store.h"

namespace lumeno::reader {
namespace {

using namespace std::chrono_literals;

constexpr const char* kKey = "0123456789abcdef0123456789abcdef";
constexpr const char* kAnalyze = "/vision/v3.2/read/analyze";
constexpr const char* kResults = "/vision/v3.2/read/analyzeResults/";

std::string fixture(const std::string& name) {
  std::ifstream file(std::string(LUMENO_SOURCE_DIR) + "/tests/fixtures/screenshots/" + name,
                     std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// The signature and the header chunk of a PNG of the given size, then an empty data chunk: a
// header that probes well, and no pixels.
std::string pngHeader(std::uint32_t width, std::uint32_t height) {
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (std::uint32_t value : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) png += char((value >> shift) & 0xff);
  png += std::string("\x08\x02\0\0\0", 5);  // 8-bit RGB
  png += std::string("\0\0\0\0", 4);        // the chunk's CRC; not checked by the probe
  png += std::string("\0\0\0\0IDAT\0\0\0\0", 12);
  return png;
}

class Client {
 public:
  explicit Client(int port) : http_("127.0.0.1", port) {}

  httplib::Result analyze(const std::string& body, const std::string& key = kKey) {
    return http_.Post(kAnalyze, {{"Ocp-Apim-Subscription-Key", key}}, body,
                      "application/octet-stream");
  }
  httplib::Result poll(const std::string& path, const std::string& key = kKey) {
    return http_.Get(path, {{"Ocp-Apim-Subscription-Key", key}});
  }
  // The path of the operation that an accepted upload names.
  std::string submit(const std::string& image) {
    auto response = analyze(image);
    EXPECT_EQ(response->status, 202);
    const std::string location = response->get_header_value("Operation-Location");
    return location.substr(location.find(kResults));
  }

 private:
  httplib::Client http_;
};

std::string errorCode(const httplib::Result& response) {
  return nlohmann::json::parse(response->body).at("error").at("code");
}

class OcrReadServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service_ = std::make_unique<OcrReadService>(options());
    ASSERT_TRUE(service_->start());
    client_ = std::make_unique<Client>(service_->port());
  }
  void TearDown() override { service_.reset(); }  // before a derived fixture's clock goes

  virtual OcrReadServiceOptions options() {
    OcrReadServiceOptions options;
    options.subscriptionKey = kKey;
    return options;
  }
  Client& client() { return *client_; }

  std::unique_ptr<OcrReadService> service_;
  std::unique_ptr<Client> client_;
};

TEST_F(OcrReadServiceTest, RefusesWhatItCannotRead) {
  struct Case {
    const char* name;
    std::string body;
    std::string key;
    int status;
    std::string code;
  };
  const Case cases[] = {
      {"wrong key", fixture("chat-light-short.png"), "not-the-key", 401, "401"},
      {"no key", fixture("chat-light-short.png"), "", 401, "401"},
      {"not an image", "hello, this is text", kKey, 400, "InvalidImageFormat"},
      {"empty body", "", kKey, 400, "InvalidImageFormat"},
      {"above 100 megapixels", pngHeader(20000, 5001), kKey, 400, "InvalidImageSize"},
      {"body above 20 MiB", std::string(20 * 1024 * 1024 + 1, 'x'), kKey, 413, "InvalidImageSize"},
  };
  for (const Case& c : cases) {
    auto response = client().analyze(c.body, c.key);
    ASSERT_TRUE(response) << c.name;
    EXPECT_EQ(response->status, c.status) << c.name;
    EXPECT_EQ(errorCode(response), c.code) << c.name;
    EXPECT_FALSE(response->has_header("Operation-Location")) << c.name;
  }
}

TEST_F(OcrReadServiceTest, UnknownOperationsAndWrongKeysOnPolls) {
  const std::string path = client().submit(fixture("chat-light-short.png"));

  auto unknown = client().poll(std::string(kResults) + "00000000-0000-4000-8000-000000000000");
  EXPECT_EQ(unknown->status, 404);
  EXPECT_EQ(errorCode(unknown), "NotFound");
  auto wrongKey = client().poll(path, "not-the-key");
  EXPECT_EQ(wrongKey->status, 401);
  EXPECT_EQ(errorCode(wrongKey), "401");
  EXPECT_EQ(client().poll("/vision/v3.2/elsewhere")->status, 404);
}

TEST_F(OcrReadServiceTest, ReadsAScreenshotIntoLinesWithClockwiseBoxes) {
  auto accepted = client().analyze(fixture("chat-light-short.png"));
  ASSERT_EQ(accepted->status, 202);
  const std::string location = accepted->get_header_value("Operation-Location");
  ASSERT_EQ(location.rfind(service_->endpoint() + kResults, 0), 0u) << location;
  const std::string path = location.substr(service_->endpoint().size());

  const auto early = nlohmann::json::parse(client().poll(path)->body);
  EXPECT_TRUE(early["status"] == "notStarted" || early["status"] == "running" ||
              early["status"] == "succeeded")
      << early;

  ASSERT_TRUE(service_->waitUntilIdle(60s));
  auto answer = client().poll(path);
  ASSERT_EQ(answer->status, 200);
  const auto document = nlohmann::json::parse(answer->body);
  const auto page = document["analyzeResult"]["readResults"][0];
  EXPECT_EQ(page["width"], 1080);
  EXPECT_EQ(page["height"], 2160);
  EXPECT_EQ(page["unit"], "pixel");
  EXPECT_EQ(page["angle"], 0);

  auto decoded = ocr::decodeOCRResult(answer->body);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->status, "succeeded");
  const auto& lines = decoded->analyzeResult->readResults.at(0).lines;
  ASSERT_FALSE(lines.empty());
  for (const auto& line : lines) {
    const auto& b = line.boundingBox;
    ASSERT_EQ(b.size(), 8u);
    // top-left, top-right, bottom-right, bottom-left
    EXPECT_TRUE(b[0] < b[2] && b[1] == b[3] && b[2] == b[4] && b[5] > b[3] && b[4] > b[6] &&
                b[5] == b[7] && b[6] == b[0])
        << ocr::lineText(line);
    EXPECT_TRUE(b[0] >= 0 && b[4] <= 1080 && b[1] >= 0 && b[5] <= 2160) << ocr::lineText(line);
    for (const auto& word : line.words) {
      ASSERT_EQ(word.boundingBox.size(), 8u);
      EXPECT_TRUE(word.boundingBox[0] >= b[0] && word.boundingBox[4] <= b[4]) << word.text;
    }
  }
  const auto transcript = ocr::buildTranscript(*decoded, 1080, true);
  EXPECT_NE(std::find(transcript.begin(), transcript.end(), "girl: How was the concert?"),
            transcript.end());
  EXPECT_NE(std::find(transcript.begin(), transcript.end(), "guy: Loud and amazing"),
            transcript.end());
}

TEST_F(OcrReadServiceTest, DamagedImageFailsTheOperation) {
  std::string damaged = fixture("chat-light-short.png");
  damaged.resize(200);  // a valid header, then the data stops
  const std::string path = client().submit(damaged);
  ASSERT_TRUE(service_->waitUntilIdle(60s));

  auto answer = client().poll(path);
  ASSERT_EQ(answer->status, 200);
  const auto document = nlohmann::json::parse(answer->body);
  EXPECT_EQ(document["status"], "failed");
  EXPECT_EQ(document["error"]["code"], "InvalidImage");
  EXPECT_FALSE(document.contains("analyzeResult"));
}

// A clock that moves only when the test says so; the service reads it on its own threads.
class ManualClock {
 public:
  std::chrono::steady_clock::time_point now() const { return now_.load(); }
  void advance(std::chrono::steady_clock::duration by) { now_.store(now_.load() + by); }

 private:
  std::atomic<std::chrono::steady_clock::time_point> now_{};
};

class BoundedOcrReadServiceTest : public OcrReadServiceTest {
 protected:
  ManualClock clock_;
  OcrReadServiceOptions options() override {
    OcrReadServiceOptions options = OcrReadServiceTest::options();
    MemoryOperationStore::Options store;
    store.limits.resultLifetime = 5min;
    store.maxStoredResults = 4;  // two for a client alone
    store.clock = [this] { return clock_.now(); };
    options.store = std::make_shared<MemoryOperationStore>(store);
    return options;
  }
};

TEST_F(BoundedOcrReadServiceTest, ResultsExpireAfterTheirLifetime) {
  const std::string path = client().submit(pngHeader(100, 100));
  ASSERT_TRUE(service_->waitUntilIdle(60s));
  clock_.advance(5min);
  EXPECT_EQ(client().poll(path)->status, 200);
  clock_.advance(1s);
  EXPECT_EQ(client().poll(path)->status, 404);
}

TEST_F(BoundedOcrReadServiceTest, AnAcceptedResultStaysUntilItExpiresAndNewWorkWaits) {
  std::vector<std::string> paths;
  for (int i = 0; i < 2; ++i) {
    paths.push_back(client().submit(pngHeader(100, 100)));
    ASSERT_TRUE(service_->waitUntilIdle(60s));
    clock_.advance(1s);
  }
  // Uploads that come quickly after must not push out a result its owner has not polled yet.
  auto refused = client().analyze(pngHeader(100, 100));
  EXPECT_EQ(refused->status, 429);
  EXPECT_EQ(client().poll(paths[0])->status, 200);
  EXPECT_EQ(client().poll(paths[1])->status, 200);
  clock_.advance(5min - 1s);  // the first has expired, the second not yet
  EXPECT_EQ(client().analyze(pngHeader(100, 100))->status, 202);
  EXPECT_EQ(client().poll(paths[1])->status, 200);
}

class FullQueueOcrReadServiceTest : public OcrReadServiceTest {
 protected:
  OcrReadServiceOptions options() override {
    OcrReadServiceOptions options = OcrReadServiceTest::options();
    MemoryOperationStore::Options store;
    store.limits.maxQueued = 0;
    options.store = std::make_shared<MemoryOperationStore>(store);
    return options;
  }
};

TEST_F(FullQueueOcrReadServiceTest, RefusesUploadsWhileTheQueueIsFull) {
  auto response = client().analyze(fixture("chat-light-short.png"));
  EXPECT_EQ(response->status, 429);
  EXPECT_EQ(errorCode(response), "429");
  EXPECT_FALSE(response->has_header("Operation-Location"));
}

TEST_F(OcrReadServiceTest, WrongMethodsAre405AndForeignHostsOrOrigins403) {
  const std::string host = "127.0.0.1:" + std::to_string(service_->port());
  struct Case {
    std::string request;
    int status;
  };
  const Case cases[] = {
      {"GET " + std::string(kAnalyze) + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n", 405},
      {"DELETE " + std::string(kResults) + "x HTTP/1.1\r\nHost: " + host + "\r\n\r\n", 405},
      {"GET " + std::string(kResults) + "x HTTP/1.1\r\nHost: attacker.example\r\n\r\n", 403},
      {"GET " + std::string(kResults) + "x HTTP/1.1\r\nHost: " + host +
           "\r\nOrigin: http://attacker.example\r\n\r\n",
       403},
      {"GET " + std::string(kResults) + "x HTTP/1.1\r\nHost: 127.0.0.1:99999999999\r\n\r\n", 403},
  };
  for (const auto& c : cases) {
    lumeno::testing::RawHttpConnection connection(service_->port());
    connection.send(c.request);
    const std::string answer = connection.readAnswer();
    EXPECT_EQ(lumeno::testing::RawHttpConnection::status(answer), c.status) << c.request << answer;
    EXPECT_NE(answer.find("\"error\":{\"code\""), std::string::npos) << answer;
  }
}

TEST_F(OcrReadServiceTest, AChunkedUploadCountsAgainstTheLimit) {
  lumeno::testing::RawHttpConnection connection(service_->port());
  connection.send("POST " + std::string(kAnalyze) + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                  std::to_string(service_->port()) + "\r\nOcp-Apim-Subscription-Key: " + kKey +
                  "\r\nTransfer-Encoding: chunked\r\n\r\n" +
                  lumeno::testing::chunkedBody(21, 1024 * 1024));
  const std::string answer = connection.readAnswer();
  EXPECT_EQ(lumeno::testing::RawHttpConnection::status(answer), 413) << answer;
  EXPECT_NE(answer.find("InvalidImageSize"), std::string::npos) << answer;
}

TEST(OcrReadServiceModelTest, AModelThatCannotLoadIsAnError) {
  const auto empty = std::filesystem::path(std::getenv("LUMENO_HOME")) / "no-tessdata";
  std::filesystem::create_directories(empty);
  OcrReadServiceOptions options;
  options.subscriptionKey = kKey;
  options.tessdataPath = empty.string();
  OcrReadService service(options);
  auto started = service.start();
  ASSERT_FALSE(started);
  EXPECT_FALSE(started.error().description.empty());
}

// A reader that holds every image until the test lets it go.
class HeldReader {
 public:
  ImageReader reader() {
    return [this](std::span<const std::uint8_t>) -> platform::Result<OcrPage> {
      std::unique_lock lock(mutex_);
      ++reading_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return isReleased_; });
      return platform::fail("test", 1, "held");
    };
  }
  bool waitUntilReading(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 30s, [&] { return reading_ >= count; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    isReleased_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int reading_ = 0;
  bool isReleased_ = false;
};

class HeldOcrReadServiceTest : public OcrReadServiceTest {
 protected:
  HeldReader held_;
  OcrReadServiceOptions options() override {
    OcrReadServiceOptions options = OcrReadServiceTest::options();
    MemoryOperationStore::Options store;
    store.maxStoredResults = 4;  // two for a client alone
    store.limits.maxQueued = 12;
    options.store = std::make_shared<MemoryOperationStore>(store);
    options.makeReader = [this]() -> platform::Result<ImageReader> { return held_.reader(); };
    return options;
  }
  void TearDown() override {
    held_.release();
    OcrReadServiceTest::TearDown();
  }
};

TEST_F(HeldOcrReadServiceTest, EveryStoredJobUnfinishedMeans429) {
  const std::string reading = client().submit(pngHeader(100, 100));
  ASSERT_TRUE(held_.waitUntilReading(1));
  const std::string waiting = client().submit(pngHeader(100, 100));
  auto refused = client().analyze(pngHeader(100, 100));
  EXPECT_EQ(refused->status, 429);
  EXPECT_EQ(errorCode(refused), "429");
  // Neither unfinished job made room: both are still there.
  EXPECT_EQ(nlohmann::json::parse(client().poll(reading)->body)["status"], "running");
  EXPECT_EQ(nlohmann::json::parse(client().poll(waiting)->body)["status"], "notStarted");
  held_.release();
  ASSERT_TRUE(service_->waitUntilIdle(30s));
  EXPECT_EQ(nlohmann::json::parse(client().poll(waiting)->body)["status"], "failed");
}

// Clients told apart by their loopback address (127.0.0.x), with 127.0.0.9 the load balancer.
class SharedOcrReadServiceTest : public HeldOcrReadServiceTest {
 protected:
  static constexpr std::uint8_t kProxy = 9;
  // Alone, a client holds half of each: 2 images, 32 results.
  std::size_t maxQueued_ = 4;
  std::size_t maxStoredResults_ = 64;
  OcrReadServiceOptions options() override {
    OcrReadServiceOptions options = HeldOcrReadServiceTest::options();
    MemoryOperationStore::Options store;
    store.limits.maxQueued = maxQueued_;
    store.maxStoredResults = maxStoredResults_;
    options.store = std::make_shared<MemoryOperationStore>(store);
    options.trustedProxies = {"127.0.0.9"};
    return options;
  }
  // The answer to an upload of `image` from 127.0.0.`fromHost` with `fields` in its head.
  std::string upload(std::uint8_t fromHost, const std::string& fields = {},
                     const std::string& image = pngHeader(100, 100)) {
    lumeno::testing::RawHttpConnection connection(service_->port(), 0, fromHost);
    connection.send("POST " + std::string(kAnalyze) +
                    " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(service_->port()) +
                    "\r\nOcp-Apim-Subscription-Key: " + kKey + "\r\n" + fields +
                    "Content-Length: " + std::to_string(image.size()) + "\r\n\r\n" + image);
    return connection.readAnswer();
  }
  int uploadStatus(std::uint8_t fromHost, const std::string& fields = {}) {
    return lumeno::testing::RawHttpConnection::status(upload(fromHost, fields));
  }
  // Uploads from `fromHost` until one is refused; `eachRead` waits until each is read. The
  // uploads accepted.
  int uploadUntilRefused(std::uint8_t fromHost, bool eachRead = false) {
    for (int accepted = 0; accepted < 500; ++accepted) {
      if (uploadStatus(fromHost) != 202) return accepted;
      if (eachRead && !service_->waitUntilIdle(30s)) return -1;
    }
    return -1;
  }
};

TEST_F(SharedOcrReadServiceTest, AClientThatKeepsUploadingHoldsOnlyItsShare) {
  ASSERT_EQ(uploadStatus(2), 202);
  ASSERT_TRUE(held_.waitUntilReading(1));
  EXPECT_EQ(uploadStatus(2), 202);
  const std::string refused = upload(2);
  EXPECT_EQ(lumeno::testing::RawHttpConnection::status(refused), 429);
  EXPECT_NE(refused.find("This client has 2 images waiting to be read, its share of the queue "
                         "while 1 client uses it; another is taken once one is read. Try again"),
            std::string::npos)
      << refused;
  // A second client takes a place; with two clients a share is one, and the last place is a
  // third's.
  EXPECT_EQ(uploadStatus(3), 202);
  EXPECT_EQ(uploadStatus(3), 429);
  EXPECT_EQ(uploadStatus(4), 202);
  EXPECT_EQ(uploadStatus(5), 429);
  // Once its images are read, a client gets its share again.
  held_.release();
  ASSERT_TRUE(service_->waitUntilIdle(30s));
  EXPECT_EQ(uploadStatus(2), 202);
}

// Readiness says whether one more image fits: full at exactly the queue's limit (4), the first
// image being read and the others waiting.
TEST_F(SharedOcrReadServiceTest, ReadinessIsFullAtExactlyTheQueuesLimit) {
  httplib::Client http("127.0.0.1", service_->port());
  ASSERT_EQ(uploadStatus(2), 202);
  ASSERT_TRUE(held_.waitUntilReading(1));
  for (std::uint8_t fromHost : {3, 4}) {
    EXPECT_EQ(http.Get("/readyz")->status, 200);
    ASSERT_EQ(uploadStatus(fromHost), 202);
  }
  EXPECT_EQ(http.Get("/readyz")->status, 200);
  ASSERT_EQ(uploadStatus(5), 202);
  EXPECT_EQ(http.Get("/readyz")->status, 429);
  held_.release();
  ASSERT_TRUE(service_->waitUntilIdle(30s));
  EXPECT_EQ(http.Get("/readyz")->status, 200);
}

// Results stay until they expire: a client whose small images are read as fast as it uploads them
// may keep only its share of them, and others still get in.
TEST_F(SharedOcrReadServiceTest, AClientKeepsOnlyItsShareOfResults) {
  held_.release();
  EXPECT_EQ(uploadUntilRefused(2, true), 32);
  const std::string refused = upload(2);
  EXPECT_EQ(lumeno::testing::RawHttpConnection::status(refused), 429);
  EXPECT_NE(refused.find("This client has 32 results kept for it, its share"), std::string::npos)
      << refused;
  EXPECT_EQ(uploadStatus(3), 202);
}

// Many addresses flood, one after another, while nothing is read (the queue stays full) or while
// everything is read at once (the results, which stay until they expire): each takes a share, and
// another client still gets in.
struct Flood {
  const char* name;
  bool isRead;
  std::uint8_t flooders;
};
void PrintTo(const Flood& flood, std::ostream* out) {
  *out << flood.name;
}

class FloodedOcrReadServiceTest : public SharedOcrReadServiceTest,
                                  public ::testing::WithParamInterface<Flood> {
 protected:
  FloodedOcrReadServiceTest() {
    maxQueued_ = 32;
    maxStoredResults_ = 128;
  }
};

TEST_P(FloodedOcrReadServiceTest, AnotherClientStillGetsIn) {
  const Flood flood = GetParam();
  if (flood.isRead) held_.release();
  const std::uint8_t first = 10;
  for (std::uint8_t flooder = first; flooder < first + flood.flooders; ++flooder)
    EXPECT_GE(uploadUntilRefused(flooder, flood.isRead), 1) << "127.0.0." << int(flooder);
  EXPECT_EQ(uploadStatus(first), 429);
  EXPECT_EQ(uploadStatus(2), 202);
  if (flood.isRead) {
    ASSERT_TRUE(service_->waitUntilIdle(30s));
  }
  EXPECT_EQ(uploadStatus(3), 202);
}

INSTANTIATE_TEST_SUITE_P(Floods, FloodedOcrReadServiceTest,
                         ::testing::Values(Flood{"queue", false, 8}, Flood{"results", true, 16}),
                         [](const auto& test) { return std::string(test.param.name); });

// With the default limits, eight addresses that each keep one big image (5 MiB) waiting while
// the reader is busy leave room for a ninth client; a tenth big image would leave too little.
class DefaultSharedOcrReadServiceTest : public SharedOcrReadServiceTest {
 protected:
  DefaultSharedOcrReadServiceTest() {
    maxQueued_ = OperationStoreLimits{}.maxQueued;
    maxStoredResults_ = MemoryOperationStore::Options{}.maxStoredResults;
  }
};

TEST_F(DefaultSharedOcrReadServiceTest, EightAddressesWithABigImageEachLeaveRoomForOthers) {
  const std::string big = pngHeader(100, 100) + std::string(5 << 20, 'x');
  for (std::uint8_t flooder = 10; flooder < 18; ++flooder)
    EXPECT_EQ(lumeno::testing::RawHttpConnection::status(upload(flooder, {}, big)), 202)
        << "127.0.0." << int(flooder);
  ASSERT_TRUE(held_.waitUntilReading(1));
  EXPECT_EQ(uploadStatus(2), 202);
  const std::string refused = upload(18, {}, big);
  EXPECT_EQ(lumeno::testing::RawHttpConnection::status(refused), 429);
  EXPECT_NE(refused.find("more than a new client's share"), std::string::npos) << refused;
  EXPECT_EQ(uploadStatus(3), 202);
}

// The forwarded address names the client only when the load balancer added it: a client that
// writes its own "X-Forwarded-For" stays itself, whatever address it writes.
TEST_F(SharedOcrReadServiceTest, OnlyTheLoadBalancerNamesTheClient) {
  EXPECT_EQ(uploadStatus(2, "X-Forwarded-For: 198.51.100.1\r\n"), 202);
  EXPECT_EQ(uploadStatus(2, "X-Forwarded-For: 198.51.100.2\r\n"), 202);
  EXPECT_EQ(uploadStatus(2, "X-Forwarded-For: 198.51.100.3\r\n"), 429);
  // Through the load balancer: the address it appended last, not one the client sent before it.
  // With two clients a share is one.
  const std::string forwarded = "X-Forwarded-For: 198.51.100.1\r\nX-Forwarded-For: 203.0.113.";
  EXPECT_EQ(uploadStatus(kProxy, forwarded + "5\r\n"), 202);
  EXPECT_EQ(uploadStatus(kProxy, forwarded + "5\r\n"), 429);
  EXPECT_EQ(uploadStatus(kProxy, forwarded + "6\r\n"), 202);
}

class ByteCappedOcrReadServiceTest : public HeldOcrReadServiceTest {
 protected:
  OcrReadServiceOptions options() override {
    OcrReadServiceOptions options = HeldOcrReadServiceTest::options();
    MemoryOperationStore::Options store;
    store.limits.maxQueuedBytes = 1000;
    options.store = std::make_shared<MemoryOperationStore>(store);
    return options;
  }
  static std::string upload(std::size_t bytes) {
    std::string image = pngHeader(100, 100);
    return image + std::string(bytes - image.size(), 'x');
  }
};

// Alone, a client holds half of the queue's bytes (500), the image being read included.
TEST_F(ByteCappedOcrReadServiceTest, ImagesWaitingOrReadAreCappedInBytes) {
  client().submit(upload(440));
  ASSERT_TRUE(held_.waitUntilReading(1));
  auto refused = client().analyze(upload(450));
  EXPECT_EQ(refused->status, 429);
  EXPECT_EQ(errorCode(refused), "429");
  EXPECT_EQ(client().analyze(upload(300))->status, 429);
  EXPECT_EQ(client().analyze(upload(60))->status, 202);
  held_.release();
  ASSERT_TRUE(service_->waitUntilIdle(30s));
  EXPECT_EQ(client().analyze(upload(500))->status, 202);  // read images no longer count
}

// A store whose lookups wait until released: a shared store that has stopped answering.
class StalledStore : public MemoryOperationStore {
 public:
  StalledStore() : MemoryOperationStore(Options{}) {}
  platform::Result<std::optional<Operation>> find(const std::string& id) override {
    std::unique_lock lock(mutex_);
    released_.wait(lock, [&] { return isReleased_; });
    lock.unlock();
    return MemoryOperationStore::find(id);
  }
  void release() {
    std::lock_guard lock(mutex_);
    isReleased_ = true;
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool isReleased_ = false;
};

class StalledStoreOcrReadServiceTest : public OcrReadServiceTest {
 protected:
  std::shared_ptr<StalledStore> store_ = std::make_shared<StalledStore>();
  OcrReadServiceOptions options() override {
    OcrReadServiceOptions options = OcrReadServiceTest::options();
    options.store = store_;
    return options;
  }
  void TearDown() override {
    store_->release();
    OcrReadServiceTest::TearDown();
  }
};

// Calls to the store wait on threads of their own: polls stuck on a stalled store hold up neither
// the server nor the checks of a load balancer.
TEST_F(StalledStoreOcrReadServiceTest, AStalledStoreHoldsUpNoOtherRequest) {
  std::vector<std::thread> polls;
  std::atomic<int> answered = 0;
  for (int i = 0; i < 8; ++i) {
    polls.emplace_back([&, i] {
      Client(service_->port())
          .poll(std::string(kResults) + "00000000-0000-4000-8000-00000000000" +
                std::to_string(i % 10));
      ++answered;
    });
  }
  httplib::Client http("127.0.0.1", service_->port());
  http.set_read_timeout(5, 0);
  const auto health = http.Get("/healthz");
  ASSERT_TRUE(health) << "the server waits for the store";
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(answered, 0);
  store_->release();
  for (auto& poll : polls) poll.join();
  EXPECT_EQ(answered, 8);
}

TEST_F(OcrReadServiceTest, ADrainingServiceTakesNoNewWorkButAnswersPolls) {
  const std::string path = client().submit(pngHeader(100, 100));
  ASSERT_TRUE(service_->waitUntilIdle(60s));
  service_->drain();
  httplib::Client http("127.0.0.1", service_->port());
  EXPECT_EQ(http.Get("/readyz")->status, 503);
  EXPECT_EQ(client().analyze(pngHeader(100, 100))->status, 503);
  auto polled = client().poll(path);
  ASSERT_TRUE(polled);
  EXPECT_EQ(polled->status, 200);
  const std::string status = nlohmann::json::parse(polled->body)["status"];
  EXPECT_TRUE(status == "succeeded" || status == "failed") << status;
}

TEST_F(OcrReadServiceTest, ABusyPortIsRefusedNotShared) {
  OcrReadServiceOptions second = options();
  second.port = service_->port();
  OcrReadService other(second);
  auto started = other.start();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().domain, "OCR service");
}

TEST(OcrReadServiceLifetimeTest, StopRightAfterStartReturns) {
  // Stopping before the listening thread ran used to be ignored by the server, so the join hung.
  for (int i = 0; i < 5; ++i) {
    OcrReadServiceOptions options;
    options.subscriptionKey = kKey;
    OcrReadService service(options);
    ASSERT_TRUE(service.start());
    service.stop();
  }
}

}  // namespace
}  // namespace lumeno::reader
