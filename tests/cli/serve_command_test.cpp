#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <string>

#include "lumeno_child.h"

namespace lumeno::cli {
namespace {

using testing::LumenoChild;

// It says where it runs, serves the page there, refuses a port that is taken with one line and
// exit 1, and stops cleanly on SIGINT.
TEST(ServeCommandTest, ServesUntilInterruptedAndReportsABusyPort) {
  LumenoChild first({"serve", "--port", "0"}, true);
  ASSERT_TRUE(first.isRunning());
  const std::string running = first.line();
  const std::string prefix = "Lumeno is running at http://127.0.0.1:";
  ASSERT_TRUE(running.starts_with(prefix)) << running << first.errorLine();
  const std::string port = running.substr(prefix.size(), running.size() - prefix.size() - 1);
  EXPECT_EQ(running, prefix + std::to_string(std::stoi(port)) + "\n");

  httplib::Client client("127.0.0.1", std::stoi(port));
  auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);

  LumenoChild second({"serve", "--port", port}, true);
  ASSERT_TRUE(second.isRunning());
  EXPECT_EQ(second.waitForExit(), 1);
  EXPECT_EQ(second.errorLine(), "lumeno serve: Port " + port + " on 127.0.0.1 is not free.\n");
  EXPECT_EQ(second.errorLine(), "");

  first.signal(SIGINT);
  EXPECT_EQ(first.waitForExit(), 0);
}

}  // namespace
}  // namespace lumeno::cli
