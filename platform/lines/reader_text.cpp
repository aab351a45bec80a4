#include "platform/lines/reader_text.h"

#include <iterator>

namespace vellumor {

namespace {

// Calls `each` with every line of `lines` (each ended by "\n"), without its line feed.
template <typename Each>
void ForEachLine(std::string_view lines, Each each) {
  while (!lines.empty()) {
    const size_t end = lines.find('\n');
    each(lines.substr(0, end));
    if (end == std::string_view::npos) break;
    lines.remove_prefix(end + 1);
  }
}

// The sentences of a paragraph's lines: their text joined by blanks and cut behind every full
// stop, question or exclamation mark (and the closing quotes or brackets after it) that a blank
// follows.
std::vector<std::string> Sentences(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
  std::vector<std::string> sentences;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '.' && text[i] != '!' && text[i] != '?') continue;
    size_t end = i + 1;
    while (end < text.size() && (text[end] == '"' || text[end] == '\'' || text[end] == ')')) ++end;
    if (end < text.size() && text[end] != ' ') continue;
    sentences.push_back(text.substr(start, end - start));
    start = end;
    while (start < text.size() && text[start] == ' ') ++start;
    i = start - 1;
  }
  if (start < text.size()) sentences.push_back(text.substr(start));
  return sentences;
}

}  // namespace

void ReaderText::Say(std::string_view line) {
  // Lines left out may leave two empty lines side by side: they are one.
  if (line.empty()) {
    if (last_empty_) return;
    last_empty_ = true;
  } else {
    last_empty_ = false;
  }
  out_.append(line);
  out_ += '\n';
}

std::string ReaderText::Said(std::string_view lines) {
  if (rules_.full) return std::string(lines);
  ForEachLine(lines, [&](std::string_view line) {
    if (tracing_ && !rules_.trace) return;
    if (!describing_) {
      Say(line);
      return;
    }
    if (!only_new_) Say(line);
    if (line.empty()) {
      EndParagraph();
    } else {
      paragraph_.emplace_back(line);
    }
  });
  std::string said;
  said.swap(out_);
  return said;
}

std::string ReaderText::Note(std::string_view lines) {
  if (rules_.full) return std::string(lines);
  ForEachLine(lines, [&](std::string_view line) { Say(line); });
  std::string said;
  said.swap(out_);
  return said;
}

void ReaderText::EndParagraph() {
  if (paragraph_.empty()) return;
  if (only_new_) {
    const std::vector<std::string> sentences = Sentences(paragraph_);
    std::string fresh;
    size_t fresh_count = 0;
    for (const std::string& sentence : sentences) {
      const auto old = unmatched_.find(sentence);
      if (old != unmatched_.end() && old->second > 0) {
        --old->second;
        continue;
      }
      fresh += (fresh.empty() ? "" : " ") + sentence;
      ++fresh_count;
    }
    if (fresh_count > 0) {
      if (said_in_description_) Say("");
      if (fresh_count == sentences.size()) {
        for (const std::string& line : paragraph_) Say(line);
      } else {
        Say(fresh);
      }
      said_in_description_ = true;
    }
  }
  // Kept as lines, an empty one after each paragraph; cut into sentences only when compared.
  telling_.insert(telling_.end(), std::make_move_iterator(paragraph_.begin()),
                  std::make_move_iterator(paragraph_.end()));
  telling_.emplace_back();
  paragraph_.clear();
}

std::string ReaderText::Mark(TextMark mark, int32_t place) {
  if (rules_.full) return {};
  switch (mark) {
    case TextMark::TraceBegin:
      tracing_ = true;
      break;
    case TextMark::TraceEnd:
      tracing_ = false;
      break;
    case TextMark::DescriptionBegin: {
      describing_ = true;
      const auto told = tellings_.find(place);
      only_new_ = paused_ && !restarted_ && told != tellings_.end();
      restarted_ = false;
      said_in_description_ = false;
      unmatched_.clear();
      if (only_new_) {
        std::vector<std::string> paragraph;
        for (const std::string& line : told->second) {
          if (!line.empty()) {
            paragraph.push_back(line);
            continue;
          }
          for (const std::string& sentence : Sentences(paragraph)) ++unmatched_[sentence];
          paragraph.clear();
        }
      }
      telling_.clear();
      place_ = place;
      paused_ = false;
      break;
    }
    case TextMark::DescriptionEnd:
      if (!describing_) break;
      EndParagraph();
      tellings_[place_].swap(telling_);
      describing_ = false;
      break;
    case TextMark::Restart:
      restarted_ = true;
      break;
  }
  std::string said;
  said.swap(out_);
  return said;
}

std::string ReaderText::AtWait(KeyWait wait) {
  if (rules_.full) return {};
  // The listener must hear what stands before a wait inside a description.
  if (describing_) EndParagraph();
  if (wait == KeyWait::Pause) paused_ = true;
  if (wait == KeyWait::Command) paused_ = false;
  std::string said;
  said.swap(out_);
  return said;
}

}  // namespace vellumor
