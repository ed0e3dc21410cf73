// The message boxes a test expects the code to have shown: the last one, or how often one was shown.
//
//   EXPECT_EQ(test::LastBox(fx.Prompt()).text, "No input!");
//
// When no box was shown, the calling test fails (rather than the program reading past the end of an empty
// list and crashing with every other result of its run) and an empty box comes back, so the check that
// reads it fails too, at its own line.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/prompt.h"

namespace nms::test {

inline PromptRequest LastBox(const ScriptedPrompt& prompt) {
    if (prompt.shown.empty()) {
        ADD_FAILURE() << "no message box was shown";
        return PromptRequest{};
    }
    return prompt.shown.back();
}

// How many times a box with exactly this text was shown.
inline long TimesShown(const ScriptedPrompt& prompt, const std::string& text) {
    return long(std::count_if(prompt.shown.begin(), prompt.shown.end(),
                              [&](const PromptRequest& box) { return box.text == text; }));
}

}  // namespace nms::test
