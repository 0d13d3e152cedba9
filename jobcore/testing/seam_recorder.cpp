/*
 * Plain functions that fill a job seam find the recorder in force through one pointer, note what
 * they were given in its lists and counters, and then answer from its callback or with a default.
 * The constructor puts the table in place and turns the pointer to the new recorder, and the
 * destructor turns it back. Recorders must therefore end in the reverse order of their making, and
 * one must be alive whenever an entry of the table is called.
 */
#include "seam_recorder.h"

#include "jobcore/questions.h"
#include "platform/message_box_styles.h"

namespace jobtest {
namespace {

SeamRecorder* current = nullptr;

int Message(HWND owner, UINT style, const char* text) {
    current->messages.push_back({owner, style, text});
    // The message is in the list before the callback runs, so a callback that counts the
    // recorder's messages already finds this one among them.
    int answer = current->answerMessage ? current->answerMessage(current->messages.back()) : 0;
    return answer != 0 ? answer : DefaultMessageBoxAnswer(style);
}

void Status(const char* text) {
    current->statuses.emplace_back(text);
}

LRESULT Progress(int percent) {
    current->progress.push_back(percent);
    if (current->onProgress) {
        current->onProgress(percent);
    }
    return current->progressAnswer;
}

void Pump(int /*n*/) {
    ++current->pumps;
    if (current->onPump) {
        current->onPump();
    }
}

HCURSOR WaitCursor() {
    ++current->waitCursors;
    return nullptr;
}

void RestoreCursor(HCURSOR /*cursor*/) {
    ++current->cursorsRestored;
}

void CancelButton() {
    ++current->cancelButtonShown;
}

NameChoice OutputName(HWND owner, char (&name)[PATH_TEXT_SIZE], codec::Operation operation) {
    current->outputNames.push_back({owner, name, operation});
    if (!current->answerOutputName) {
        return NameChoice::Chosen;
    }
    std::string chosen = name;
    const NameChoice choice = current->answerOutputName(current->outputNames.back(), chosen);
    // The callback worked on a string of any length; SetText cuts it to the field. The record
    // keeps the name as it was proposed.
    SetText(name, chosen.c_str());
    return choice;
}

// A null text is kept as an empty string, since a std::string cannot be built from a null pointer.
// Unlike in Message, a 0 from the callback is an answer like any other and is returned as it is.
int Ask(Question kind, HWND owner, const char* text, int fallback) {
    current->questions.push_back({kind, owner, text != nullptr ? text : ""});
    return current->answerQuestion ? current->answerQuestion(current->questions.back()) : fallback;
}

int AboutLine(HWND owner, const char* problem) {
    return Ask(Question::AboutLine, owner, problem, IDC_SKIPLINE);
}

int RetryFormat(HWND owner, const char* reason) {
    return Ask(Question::RetryFormat, owner, reason, RETRY_ABORT);
}

int EncodeOrDecode(HWND owner, const char* inputName) {
    return Ask(Question::EncodeOrDecode, owner, inputName, WHICHCODE_ENCODE);
}

// The initializers go by position, so their order must follow the members of JobSeam.
constexpr JobSeam RECORDING_SEAM = {
    Message,      Status,     Progress,  Pump,        WaitCursor,     RestoreCursor,
    CancelButton, OutputName, AboutLine, RetryFormat, EncodeOrDecode,
};

}  // namespace

SeamRecorder::SeamRecorder() : scoped_(RECORDING_SEAM), previous_(current) {
    current = this;
}

// The pointer goes back before scoped_ is destroyed, since members end after the destructor's
// body.
SeamRecorder::~SeamRecorder() {
    current = previous_;
}

std::vector<std::string> SeamRecorder::MessageTexts() const {
    std::vector<std::string> texts;
    for (const SeamMessage& message : messages) {
        texts.push_back(message.text);
    }
    return texts;
}

std::vector<std::string> SeamRecorder::QuestionTexts(Question kind) const {
    std::vector<std::string> texts;
    for (const SeamQuestion& question : questions) {
        if (question.kind == kind) {
            texts.push_back(question.text);
        }
    }
    return texts;
}

const JobSeam& SeamRecorder::Table() {
    return RECORDING_SEAM;
}

}  // namespace jobtest
