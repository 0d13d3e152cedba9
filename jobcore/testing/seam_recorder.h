// A job seam for tests: it records everything a job tells the person and
// answers the job's questions, as a person would, without any window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "codec/methods.h"
#include "jobcore/seam.h"

namespace jobtest {

struct SeamMessage {
    HWND owner;
    UINT style;
    std::string text;
};

enum class Question { AboutLine, RetryFormat, EncodeOrDecode };

struct SeamQuestion {
    Question kind;
    HWND owner;
    // The problem text, the reason text, or the input's name.
    std::string text;
};

struct SeamOutputName {
    HWND owner;
    std::string proposed;
    codec::Operation operation;
};

// Installs itself as the job seam for its lifetime; one at a time.
class SeamRecorder {
  public:
    SeamRecorder();
    ~SeamRecorder();
    SeamRecorder(const SeamRecorder&) = delete;
    SeamRecorder& operator=(const SeamRecorder&) = delete;

    // What the job said, in order.
    std::vector<SeamMessage> messages;
    std::vector<std::string> statuses;
    std::vector<int> progress;
    std::vector<SeamQuestion> questions;
    std::vector<SeamOutputName> outputNames;
    int pumps = 0;  // calls of the pump
    int cancelButtonShown = 0;
    int waitCursors = 0;  // hourglasses shown
    int cursorsRestored = 0;

    // The answers. A message box takes its default button unless
    // answerMessage says otherwise (0 also means the default); a question
    // takes its dialog's default answer unless answerQuestion is set; the
    // save dialog keeps the proposed name unless answerOutputName is set (it
    // may change `name`).
    std::function<int(const SeamMessage&)> answerMessage;
    std::function<int(const SeamQuestion&)> answerQuestion;
    std::function<NameChoice(const SeamOutputName&, std::string& name)> answerOutputName;
    // What showProgress answers: 1 as a shown bar does, 0 as none.
    LRESULT progressAnswer = 0;
    // Called after each pump and each progress report (a test's person acts
    // while the job runs: asks to cancel, say).
    std::function<void()> onPump;
    std::function<void(int percent)> onProgress;

    // The texts of the messages, in order.
    std::vector<std::string> MessageTexts() const;
    // The texts of the questions of one kind, in order.
    std::vector<std::string> QuestionTexts(Question kind) const;

    // The seam's table (it reaches the recorder in force).
    static const JobSeam& Table();

  private:
    ScopedJobSeam scoped_;
    SeamRecorder* previous_;
};

}  // namespace jobtest
