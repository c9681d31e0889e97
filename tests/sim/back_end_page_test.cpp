/*
 * Drives a BackEndPage through a ViewHost the way a user would: a test taps actions by id, types
 * into the page's text input, then checks the rendered outline, the JSON frame and what
 * UpstreamSettings loads back. open() builds the pieces in dependency order: a CompletionProxy
 * reading the saved upstream, then a SavedBackEndStore whose proxyBase asks that proxy for its
 * URL, then the page, then a host whose body is the page's body. The counters changes_ and backs_
 * record the page's change callback and its back action, so a test can tell whether a save reached
 * the store or whether Back was taken.
 */
#include "sim/back_end_page.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/saved_back_end_store.h"
#include "completion/chat_completion_answers.h"
#include "fakes/fresh_defaults_store.h"
#include "fakes/scripted_http_server.h"
#include "platform/run_loop.h"
#include "proxy/completion_proxy.h"
#include "proxy/upstream_key_file.h"
#include "proxy/upstream_settings.h"
#include "ui/node.h"
#include "ui/view_host.h"

namespace lumeno::sim {
namespace {

using namespace std::chrono_literals;
using lumeno::testing::ScriptedHttpServer;
using lumeno::testing::ScriptedReply;
using proxy::UpstreamEnvironment;

// Tests search every rendered frame for this whole key, and for its last four characters, to prove
// that no part of it is ever shown unmasked.
constexpr std::string_view kKey = "sk-page-secret-5678";

// A handle on the test's own shared suite and key file; every handle sees the same saved back end.
proxy::UpstreamSettings testSettings() {
  return proxy::UpstreamSettings(
      fakes::freshDefaultsStore(platform::DefaultsStore::kSharedSuite),
      proxy::UpstreamKeyFile(fakes::testDefaultsDirectory() / "upstream-key"));
}

// The members are declared loop, proxy, store, page, host, so they are destroyed in reverse: the
// host goes before the page it renders, and the page before the store and loop it holds.
class BackEndPageTest : public ::testing::Test {
 protected:
  // Opens the page under `environment`, with its "Test" going through an embedded proxy that reads
  // the same saved back end, as in `lumeno serve`.
  void open(UpstreamEnvironment environment = {}, std::string externalProxy = {}) {
    // The proxy takes its upstream from the same saved settings and the given environment, so the
    // page's "Test" reaches whatever the page has just saved.
    proxy::CompletionProxy::Options proxyOptions;
    proxyOptions.upstreamSource = proxy::savedUpstreamSource(testSettings(), environment);
    auto proxy = proxy::CompletionProxy::start(std::move(proxyOptions));
    // A failed start ends open() here, before the store and page are built, so the test fails
    // instead of going on with an empty proxy.
    ASSERT_TRUE(proxy) << proxy.error();
    proxy_ = *std::move(proxy);
    // proxyBase reads proxy_ each time it is called rather than capturing a URL, so the store
    // always points at the proxy that open() started last.
    store_ = std::make_unique<app::SavedBackEndStore>(
        testSettings(),
        app::SavedBackEndStoreOptions{.environment = std::move(environment),
                                      .externalProxy = std::move(externalProxy),
                                      .proxyBase = [this] { return proxy_->baseUrl(); }});
    // The invalidate callback uses host_, which is only assigned on the next statement, so it
    // relies on the page not calling it while it is being constructed.
    page_ = std::make_unique<BackEndPage>(
        loop_, store_.get(), [this] { ++changes_; }, [this] { host_->invalidate(); });
    // The body is rebuilt from the page on every render, and its back action only counts in
    // backs_, so tests can check that Back was offered without leaving anything.
    host_ = std::make_unique<ui::ViewHost>(
        [this](const ui::Environment&) { return page_->body([this] { ++backs_; }); },
        ui::ViewHostOptions{.loop = &loop_, .environment = {}});
    // An initial render fills the tree, so identity(), isTextField() and findAction work before
    // the first tap.
    host_->renderNow();
  }

  std::string outline() {
    // Rendering first makes the outline reflect state changed since the last frame, such as a tap
    // or typed text.
    host_->renderNow();
    return host_->outline();
  }
  // Everything the page would send to the browser.
  std::string frame() {
    // Tests search this dump for secrets because it is the whole frame that leaves the process,
    // not just the visible outline.
    host_->renderNow();
    return host_->json().dump();
  }
  bool shows(std::string_view text) { return outline().find(text) != std::string::npos; }

  // The identity of the view with explicit id `id`, or empty.
  std::string identity(std::string_view id) {
    host_->renderNow();
    // Node identities carry their path before the explicit id, so the id is matched as a suffix:
    // "backEnd.url" matches any identity ending in "#backEnd.url", and the first such node wins.
    const std::string suffix = std::string("#").append(id);
    for (const auto& node : host_->tree().nodes()) {
      if (node.identity.ends_with(suffix)) return node.identity;
    }
    return "";
  }
  bool isTextField(std::string_view id) {
    // A field the environment fixes is drawn as something other than a text field, and a missing
    // view gives a null node; both give false.
    const auto* node = host_->tree().find(identity(id));
    return node != nullptr && node->node->kind == ui::ViewKind::textField;
  }
  void tap(std::string_view id) {
    host_->renderNow();
    // The outline is attached to the failure so a missing action shows what was on screen instead.
    auto action = host_->tree().findAction(id);
    ASSERT_TRUE(action) << id << "\n" << outline();
    auto tapped = host_->tap(*action);
    ASSERT_TRUE(tapped) << tapped.error();
  }
  // Taps the field, then types as the phone's keyboard does.
  void type(std::string_view fieldId, std::string_view text) {
    auto focused = host_->setFocus(identity(fieldId), true);
    ASSERT_TRUE(focused) << focused.error() << "\n" << outline();
    // Text goes to whichever field has focus; a "\n" inside it behaves as Return and moves focus
    // on, so one call can fill several fields.
    page_->textInput().insertText(text);
  }
  void waitForAnswer() {
    // Test requests run on the loop; this runs it for up to 20 seconds until the page leaves its
    // testing state.
    ASSERT_TRUE(loop_.runUntil([this] { return !page_->isTesting(); }, 20s)) << outline();
  }

  platform::RunLoop loop_;
  std::unique_ptr<proxy::CompletionProxy> proxy_;
  std::unique_ptr<app::SavedBackEndStore> store_;
  std::unique_ptr<BackEndPage> page_;
  std::unique_ptr<ui::ViewHost> host_;
  int changes_ = 0;
  int backs_ = 0;
};

TEST_F(BackEndPageTest, OffersTheOfflineSamplesUntilAServerIsChosen) {
  open();
  EXPECT_EQ(page_->choiceSummary(), "Offline samples");
  EXPECT_TRUE(shows("Answers are sample texts, and nothing leaves the phone."));
  // Before a server is chosen, the URL field is not on the page at all.
  EXPECT_FALSE(isTextField("backEnd.url"));

  // Choosing the server only changes the page: the stored settings and the change counter are
  // checked next to show that nothing was saved.
  tap("backEnd.server");
  EXPECT_TRUE(isTextField("backEnd.url"));
  EXPECT_TRUE(isTextField("backEnd.model"));
  EXPECT_TRUE(isTextField("backEnd.key"));
  EXPECT_TRUE(shows("\"gpt-4o\""));  // the model used when none is typed
  EXPECT_FALSE(testSettings().load()->url.has_value()) << "choosing alone saves nothing";
  EXPECT_EQ(changes_, 0);
  tap("app.back");
  EXPECT_EQ(backs_, 1);
}

TEST_F(BackEndPageTest, SavingWritesTheStoresAndTheKeyIsOnlyEverShownMasked) {
  open();
  tap("backEnd.server");
  // Return moves on to the next field, and from the last one puts the keyboard away.
  type("backEnd.url", "http://127.0.0.1:11434/v1/\n");
  // The Return at the end of the URL moved focus to the model field.
  EXPECT_EQ(page_->focusedField(), BackEndField::model);
  page_->textInput().insertText("llama3\n");
  EXPECT_EQ(page_->focusedField(), BackEndField::key);
  page_->textInput().insertText(kKey);
  // While typing, the key is masked one bullet per character: the 19-character key gives the 19
  // bullets checked below.
  const std::string typing = frame();
  EXPECT_EQ(typing.find(kKey), std::string::npos);
  EXPECT_NE(typing.find("•••••••••••••••••••"), std::string::npos) << "one bullet a character";
  page_->textInput().insertText("\n");
  EXPECT_EQ(page_->focusedField(), std::nullopt);

  tap("backEnd.save");
  const auto stored = testSettings().load();
  ASSERT_TRUE(stored);
  // The trailing slash typed after "/v1" is gone from what was saved.
  EXPECT_EQ(stored->url, "http://127.0.0.1:11434/v1");
  EXPECT_EQ(stored->model, "llama3");
  EXPECT_EQ(stored->key, std::string(kKey));
  // A save calls the change callback exactly once.
  EXPECT_EQ(changes_, 1);
  EXPECT_EQ(page_->choiceSummary(), "Server");
  EXPECT_TRUE(shows("\"Saved.\""));
  const std::string saved = frame();
  EXPECT_EQ(saved.find(kKey), std::string::npos);
  // Once saved, the key shows as four bullets whatever its length, so its length is not revealed.
  EXPECT_NE(saved.find("\"••••\""), std::string::npos) << "a key is saved, and nothing of it shows";
  EXPECT_EQ(saved.find("5678"), std::string::npos);
  EXPECT_FALSE(page_->hasUnsavedChanges());
  // Taking up a field again ends the notice: "Saved." does not stay over the next change.
  host_->setFocus(identity("backEnd.model"), true);
  EXPECT_FALSE(shows("\"Saved.\""));

  // A page opened later shows what is saved, the key still only masked.
  open();
  EXPECT_TRUE(shows("\"http://127.0.0.1:11434/v1\""));
  EXPECT_TRUE(shows("\"llama3\""));
  EXPECT_NE(frame().find("\"••••\""), std::string::npos);
  EXPECT_EQ(frame().find("5678"), std::string::npos);

  // Another URL without a new key: the saved key does not follow it.
  host_->setFocus(identity("backEnd.url"), true);
  page_->textInput().insertText("x");
  // Once the URL differs from the saved one, the four-bullet saved-key mask is no longer shown.
  EXPECT_EQ(frame().find("\"••••\""), std::string::npos);
}

TEST_F(BackEndPageTest, RefusedInputIsSaidAndChangesNothing) {
  open();
  tap("backEnd.server");
  // Both a plain-http remote URL and a key with a space are typed, so the first save has more than
  // one reason to refuse.
  type("backEnd.url", "http://llm.example.com/v1");
  type("backEnd.key", "two words");
  tap("backEnd.save");
  EXPECT_TRUE(shows("Not saved: "));
  EXPECT_FALSE(testSettings().load()->url.has_value());
  EXPECT_FALSE(testSettings().load()->key.has_value());
  EXPECT_EQ(changes_, 0);

  // editText replaces the URL's text in place without focus; with https the key's space alone must
  // refuse the second save.
  ASSERT_TRUE(host_->editText(identity("backEnd.url"), "https://llm.example.com/v1"));
  tap("backEnd.save");
  EXPECT_TRUE(shows("Not saved: ")) << "the key has a space";
  EXPECT_FALSE(testSettings().load()->url.has_value());
}

TEST_F(BackEndPageTest, OfflineChosenOverASavedServerKeepsEverythingUntilSave) {
  ASSERT_TRUE(testSettings().save("http://127.0.0.1:8000/v1", "big", kKey));
  open();
  EXPECT_TRUE(page_->isServerChosen());
  // Typing appends to the saved model, so the model field now reads "big-x".
  type("backEnd.model", "-x");
  // A switch and back loses nothing: the saved server, its key, the draft typed.
  tap("backEnd.offline");
  // Choosing offline writes nothing: the saved URL is still loaded.
  EXPECT_TRUE(testSettings().load()->url.has_value());
  EXPECT_TRUE(shows("Saving forgets the server's URL, model and key")) << outline();
  tap("backEnd.server");
  EXPECT_TRUE(shows("\"http://127.0.0.1:8000/v1\""));
  EXPECT_TRUE(shows("\"big-x\""));
  EXPECT_TRUE(shows("\"••••\"")) << "the saved key is still there";
  EXPECT_EQ(changes_, 0);

  tap("backEnd.offline");
  // Only Save with offline chosen forgets the URL and key, and only then is the change callback
  // called.
  tap("backEnd.save");
  const auto stored = testSettings().load();
  EXPECT_FALSE(stored->url.has_value());
  EXPECT_FALSE(stored->key.has_value());
  EXPECT_EQ(changes_, 1);
  EXPECT_TRUE(shows("Saved: the keyboard writes offline samples."));
  // What was typed stays on the page, should the server be chosen again.
  tap("backEnd.server");
  EXPECT_TRUE(shows("\"http://127.0.0.1:8000/v1\""));
  EXPECT_TRUE(shows("\"big-x\""));
}

// Another process (`lumeno backend reset`, `lumeno backend set`) changes what is stored while the
// page is open: the page and its summary follow, and a draft typed on the page is kept.
TEST_F(BackEndPageTest, AChangeStoredByAnotherProcessIsFollowedWithoutLosingADraft) {
  ASSERT_TRUE(testSettings().save("http://127.0.0.1:8000/v1", "big", kKey));
  open();
  EXPECT_EQ(page_->choiceSummary(), "Server");
  // followStore reports true only when the stored back end differs from what the page last saw.
  EXPECT_FALSE(page_->followStore()) << "nothing changed";

  ASSERT_TRUE(testSettings().reset());
  EXPECT_TRUE(page_->followStore());
  EXPECT_EQ(page_->choiceSummary(), "Offline samples");
  EXPECT_FALSE(page_->isServerChosen());
  EXPECT_FALSE(page_->hasUnsavedChanges());
  // A second follow with no further change reports false again.
  EXPECT_FALSE(page_->followStore());

  tap("backEnd.server");
  type("backEnd.url", "http://127.0.0.1:9000/v1");
  // The store changes while a URL draft is being typed: the summary follows the store, but the
  // draft, its focus and the unsaved state stay.
  ASSERT_TRUE(testSettings().save("http://127.0.0.1:8000/v1", "small", kKey));
  EXPECT_TRUE(page_->followStore());
  EXPECT_EQ(page_->choiceSummary(), "Server");
  EXPECT_TRUE(shows("\"http://127.0.0.1:9000/v1\"")) << "the typed URL stays: " << outline();
  EXPECT_EQ(page_->focusedField(), BackEndField::url);
  EXPECT_TRUE(page_->hasUnsavedChanges());
}

// Leaving the page keeps what was typed: opened again, it shows it and says it is not saved;
// "Discard changes" goes back to what is saved.
TEST_F(BackEndPageTest, ReopeningKeepsUnsavedTypingUntilDiscarded) {
  ASSERT_TRUE(testSettings().save("http://127.0.0.1:8000/v1", "big", kKey));
  open();
  // Reopening with nothing typed shows no "not saved" notice.
  page_->reopen();
  EXPECT_FALSE(shows("not saved yet")) << "nothing was typed";
  type("backEnd.model", "-x");
  type("backEnd.key", "sk-typed");
  tap("app.back");
  // Back, then reopening, keeps the drafts but clears focus, so no field is taking keys.
  page_->reopen();
  EXPECT_EQ(page_->focusedField(), std::nullopt);
  EXPECT_TRUE(shows("Your changes from before are not saved yet.")) << outline();
  EXPECT_TRUE(shows("\"big-x\""));
  // The model draft alone is checked on screen; the typed key is only visible as an unsaved
  // change.
  EXPECT_TRUE(page_->hasUnsavedChanges()) << "the typed key is still there";

  // Discard goes back to what is saved: the model shows "big" again and nothing is unsaved.
  tap("backEnd.discard");
  EXPECT_TRUE(shows("Changes discarded."));
  EXPECT_TRUE(shows("\"big\""));
  EXPECT_FALSE(page_->hasUnsavedChanges());
  page_->reopen();
  // The discard notice belongs to that visit only.
  EXPECT_FALSE(shows("Changes discarded.")) << "a page opened afresh says nothing";
}

TEST_F(BackEndPageTest, AURLThatWillDropTheSavedKeySaysSoBeforeSave) {
  ASSERT_TRUE(testSettings().save("http://127.0.0.1:8000/v1", "big", kKey));
  open();
  constexpr std::string_view kWarning = "saving this URL drops it";
  // The warning is absent while the URL still matches the one the key was saved with.
  EXPECT_FALSE(shows(kWarning));
  // Only the port changes: still another URL, so the key would not go there.
  type("backEnd.url", "1");
  EXPECT_TRUE(shows(kWarning)) << outline();
  EXPECT_TRUE(shows("The saved key is only sent to http://127.0.0.1:8000/v1"));
  // A key typed for the new URL goes with it: nothing is dropped unsaid.
  type("backEnd.key", "sk-new");
  // With a new key typed, saving would not leave the old key behind unsaid, so the warning goes.
  EXPECT_FALSE(shows(kWarning));
}

TEST_F(BackEndPageTest, SettingsTheEnvironmentFixesAreShownFixedAndSaidSo) {
  // Each case gives an environment, whether it makes the server the choice, the field ids it must
  // fix, and texts the page must show.
  struct Case {
    std::string name;
    UpstreamEnvironment environment;
    bool isServer;
    std::vector<std::string> fixedIds;
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases = {
      {"URL and key",
       {.url = proxy::EnvironmentSetting{"https://env.example/v1", "LUMENO_UPSTREAM_URL"},
        .key = proxy::EnvironmentSetting{"sk-environment-9999", "OPENAI_API_KEY"}},
       true,
       {"backEnd.url", "backEnd.key"},
       {"\"https://env.example/v1\"", "\"••••\"",
        "LUMENO_UPSTREAM_URL and OPENAI_API_KEY are set in the environment and win over this "
        "page"}},
      {"URL alone: no key goes there",
       {.url = proxy::EnvironmentSetting{"https://env.example/v1", "OPENAI_BASE_URL"}},
       true,
       {"backEnd.url", "backEnd.key"},
       {"\"none\"", "OPENAI_BASE_URL is set in the environment and wins over this page"}},
      {"model",
       {.model = proxy::EnvironmentSetting{"env-model", "LUMENO_UPSTREAM_MODEL"}},
       false,
       {"backEnd.model"},
       {"\"env-model\"", "LUMENO_UPSTREAM_MODEL is set"}},
  };
  for (const auto& c : cases) {
    // Each case reopens the page under its own environment, since the environment is fixed when
    // the store is built.
    open(c.environment);
    EXPECT_EQ(page_->isServerChosen(), c.isServer) << c.name;
    // An environment model alone does not choose the server, so the server is chosen by hand to
    // bring up its fields.
    if (!c.isServer) tap("backEnd.server");
    for (const auto& id : c.fixedIds) {
      // A fixed field must still be on the page, only not as a text field.
      EXPECT_FALSE(identity(id).empty()) << c.name << " " << id;
      EXPECT_FALSE(isTextField(id)) << c.name << " " << id;
    }
    for (const auto& text : c.shown) EXPECT_TRUE(shows(text)) << c.name << " " << text;
    // An environment key never reaches the frame, not even as part of another text.
    EXPECT_EQ(frame().find("sk-environment-9999"), std::string::npos) << c.name;
  }
  // With the URL fixed, the choice is too.
  open(cases[0].environment);
  // With the environment URL fixed there is no offline action to tap, and calling chooseOffline
  // directly leaves the server chosen.
  EXPECT_FALSE(host_->tree().findAction("backEnd.offline"));
  page_->chooseOffline();
  EXPECT_TRUE(page_->isServerChosen());
}

TEST_F(BackEndPageTest, WithTheURLFixedTheModelIsStillSaved) {
  open({.url = proxy::EnvironmentSetting{"https://env.example/v1", "LUMENO_UPSTREAM_URL"}});
  type("backEnd.model", "env-hosted-model");
  tap("backEnd.save");
  // Save still writes the model, but the environment URL is never copied into the store.
  EXPECT_EQ(testSettings().load()->model, "env-hosted-model");
  EXPECT_FALSE(testSettings().load()->url.has_value());
}

TEST_F(BackEndPageTest, AnotherProxyIsSaidToBeInUse) {
  open({}, "https://proxy.example");
  // The externalProxy passed to the store is named on the page.
  EXPECT_TRUE(shows("LUMENO_PROXY_URL names (https://proxy.example)"));
}

TEST_F(BackEndPageTest, TestSavesFirstThenShowsTheAnswerOrTheErrorWithTheKeyMasked) {
  ScriptedHttpServer upstream;
  // Replies are served in queue order: the first Test gets an answer, the second a 401 whose
  // message repeats the key.
  upstream.enqueue(
      ScriptedReply::with(200, completion::testing::answerSaying("Hello from the box")));
  upstream.enqueue(ScriptedReply::with(
      401,
      nlohmann::json{{"error", {{"message", "Incorrect API key provided: " + std::string(kKey)}}}}
          .dump()));
  open();
  tap("backEnd.server");
  type("backEnd.url", upstream.baseUrl() + "/v1");
  type("backEnd.model", "box-model");
  type("backEnd.key", kKey);

  tap("backEnd.test");
  // Test saves the typed settings before asking, so the proxy, which reads the saved back end,
  // uses them.
  EXPECT_EQ(testSettings().load()->key, std::string(kKey)) << "Test saves what was typed first";
  // The request is still pending right after the tap; the page shows its waiting text until the
  // loop delivers the answer.
  EXPECT_TRUE(page_->isTesting());
  EXPECT_TRUE(shows("Asking the back end…"));
  waitForAnswer();
  EXPECT_TRUE(shows("\"Hello from the box\""));
  auto requests = upstream.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The upstream got the saved key as a bearer token and the typed model in the body.
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + std::string(kKey));
  EXPECT_EQ(nlohmann::json::parse(requests[0].body)["model"], "box-model");

  tap("backEnd.test");
  waitForAnswer();
  // The key inside the upstream's error message is replaced by bullets before the error is shown.
  EXPECT_TRUE(shows("HTTP 401: Incorrect API key provided: ••••\"")) << outline();
  EXPECT_EQ(frame().find("5678"), std::string::npos);
}

}  // namespace
}  // namespace lumeno::sim
