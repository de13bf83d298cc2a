// Shared helpers of the command tests: the shell state of the frame tests
// (frame_support.h) and a scripted user for the shell's prompts, so that a
// command runs without a display.
#ifndef QUENDAL_TESTS_COMMAND_TEST_SUPPORT_H
#define QUENDAL_TESTS_COMMAND_TEST_SUPPORT_H

#include <unistd.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "command_frame.h"
#include "frame_support.h"
#include "prompts.h"

namespace cmdtest {

// Answers the value prompts from a queue (std::nullopt: Cancel; an empty
// queue cancels too) and records every prompt, initial text and message.
// Installed for its lifetime; one at a time.
class scripted_prompts {
public:
    std::deque<std::optional<std::string>> answers;
    std::deque<int> question_answers;  // empty: QUESTION_YES
    std::vector<std::string> prompts;
    std::vector<std::string> initials;
    std::vector<std::string> messages;
    std::vector<int> message_infos;
    std::vector<std::string> questions;

    scripted_prompts()
    {
        active() = this;
        scripted_show_message = &show;
        scripted_ask_value = &ask;
        scripted_ask_question = &question;
    }
    ~scripted_prompts()
    {
        scripted_show_message = nullptr;
        scripted_ask_value = nullptr;
        scripted_ask_question = nullptr;
        active() = nullptr;
    }
    scripted_prompts(const scripted_prompts &) = delete;
    scripted_prompts &operator=(const scripted_prompts &) = delete;

    void answer(const std::string &text) { answers.emplace_back(text); }
    void cancel() { answers.emplace_back(std::nullopt); }
    std::string last_message() const { return messages.empty() ? std::string() : messages.back(); }
    // Runs the main loop until a message has come (one shown when a program
    // started without waiting ends), for at most about a minute (a loaded
    // machine may be slow to start it).  False when none came.
    bool wait_for_message()
    {
        for (int i = 0; i < 6000 && messages.empty(); ++i) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            if (messages.empty())
                usleep(10000);
        }
        return !messages.empty();
    }

private:
    std::string held;

    static scripted_prompts *&active()
    {
        static scripted_prompts *self = nullptr;
        return self;
    }
    static void show(const char *text, int info)
    {
        active()->messages.push_back(text);
        active()->message_infos.push_back(info);
    }
    static const char *ask(const char *prompt, const char *initial)
    {
        scripted_prompts *self = active();
        self->prompts.push_back(prompt);
        self->initials.push_back(initial ? initial : "");
        if (self->answers.empty())
            return nullptr;
        std::optional<std::string> next = self->answers.front();
        self->answers.pop_front();
        if (!next)
            return nullptr;
        self->held = *next;
        return self->held.c_str();
    }
    static int question(const char *text, bool)
    {
        scripted_prompts *self = active();
        self->questions.push_back(text);
        if (self->question_answers.empty())
            return QUESTION_YES;
        int r = self->question_answers.front();
        self->question_answers.pop_front();
        return r;
    }
};

// The frame tests' shell state plus a scripted user.
class command_fixture : public frametest::shell_fixture {
protected:
    scripted_prompts user;

    int undo_steps() const { return undo_list.count; }
};

}  // namespace cmdtest

#endif
