// A dialog seam for tests: answers come from queues the test fills, and every
// box and beep is recorded in order.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Dialogs.h"

namespace orolith::test {

struct ShownBox {
  std::string kind;  // "error", "warning", "message"
  std::string text;
};

class ScriptedDialogs : public Dialogs {
 public:
  ScriptedDialogs() { SetDialogs(this); }
  ~ScriptedDialogs() override { SetDialogs(nullptr); }

  // Queued answers; an empty queue cancels (file dialogs) or keeps the initial text.
  std::deque<std::optional<std::string>> saveAnswers;
  std::deque<std::optional<std::string>> openAnswers;
  std::deque<std::optional<std::string>> inputAnswers;  // nullopt = Cancel
  // Indices of the items chosen; an empty queue cancels.
  std::deque<std::optional<std::size_t>> choiceAnswers;
  // The filters chosen in the save dialogs that ask for one, in turn; an
  // empty queue keeps the one shown first.
  std::deque<int> saveFilterAnswers;

  std::vector<FileDialogOptions> fileDialogs;
  // For each save dialog, the filter shown first (-1: it offered no choice);
  // the options' own pointer is gone once the dialog has returned.
  std::vector<int> filtersShownFirst;
  std::vector<std::string> inputCaptions;
  // The items each choice offered.
  std::vector<std::vector<std::string>> choicesOffered;

  std::optional<std::string> SaveFile(const FileDialogOptions& o) override {
    std::lock_guard lock(mutex_);
    fileDialogs.push_back(o);
    filtersShownFirst.push_back(o.filterIndex ? *o.filterIndex : -1);
    if (o.filterIndex && !saveFilterAnswers.empty()) {
      *o.filterIndex = saveFilterAnswers.front();
      saveFilterAnswers.pop_front();
    }
    return Next(saveAnswers);
  }
  std::optional<std::string> OpenFile(const FileDialogOptions& o) override {
    std::lock_guard lock(mutex_);
    fileDialogs.push_back(o);
    return Next(openAnswers);
  }
  std::string InputBox(const std::string& caption, const std::string& prompt,
                       const std::string& initial) override {
    std::lock_guard lock(mutex_);
    inputCaptions.push_back(caption + "|" + prompt + "|" + initial);
    return Next(inputAnswers).value_or(initial);
  }
  std::optional<std::size_t> ChooseItem(const std::string&, const std::string&,
                                        const std::vector<std::string>& items) override {
    std::lock_guard lock(mutex_);
    choicesOffered.push_back(items);
    return Next(choiceAnswers);
  }
  void ErrorBox(const std::string& text) override { Record("error", text); }
  void WarningBox(const std::string& text) override { Record("warning", text); }
  void MessageBox(const std::string& text) override { Record("message", text); }
  void Beep() override {
    std::lock_guard lock(mutex_);
    ++beeps_;
  }

  std::vector<ShownBox> Boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const auto& b : Boxes())
      if (b.kind == "error") out.push_back(b.text);
    return out;
  }
  int Beeps() const {
    std::lock_guard lock(mutex_);
    return beeps_;
  }

 private:
  // The answer queued first, taken; nothing when none is queued.
  template <class T>
  static std::optional<T> Next(std::deque<std::optional<T>>& answers) {
    if (answers.empty()) return std::nullopt;
    std::optional<T> a = std::move(answers.front());
    answers.pop_front();
    return a;
  }

  void Record(const char* kind, const std::string& text) {
    std::lock_guard lock(mutex_);
    boxes_.push_back({kind, text});
  }

  mutable std::mutex mutex_;
  std::vector<ShownBox> boxes_;
  int beeps_ = 0;
};

}  // namespace orolith::test
