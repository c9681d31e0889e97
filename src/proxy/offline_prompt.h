#pragma once
// What the offline responder reads out of a keyboard prompt: which kind of text is asked for,
// the user's own material (typed details, a read screenshot, the conversation, or the message to
// improve), and from it her name and one detail to write about. It only reads the wording the
// keyboard's prompts use; a prompt it does not recognise gives an `unknown` kind.

#include <string>
#include <string_view>

namespace lumeno::proxy {

enum class OfflineKind { unknown, poem, compliment, joke, question, game, opener, improve, reply };
enum class OfflineImprovement { none, humor, serious, grammar };
// The tone the user picked for every answer; the keyboard asks for it with the sentence
// "Write it in a <tone> tone." after the instruction.
enum class OfflineTone { none, flirty, funny, sincere, bold, casual };

struct OfflinePrompt {
  OfflineKind kind = OfflineKind::unknown;
  OfflineImprovement improvement = OfflineImprovement::none;
  OfflineTone tone = OfflineTone::none;
  // The user's text after the instructions, without the page's lead-in ("which is ", "...: ").
  std::string material;
  // Her name, capitalised, when the material gives it (typed as a name, or "Hanna, 27" in a bio).
  std::string herName;
  // A noun phrase to mention: an interest found in the material ("hiking", "the beach"), else a
  // place it names ("Norway"), else "" (the texts then speak of her profile or her message).
  std::string detail;
  // For a reply: what she said last, without the "girl: " label.
  std::string herLastMessage;
};

OfflinePrompt readOfflinePrompt(std::string_view prompt);

}  // namespace lumeno::proxy
