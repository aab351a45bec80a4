/*
 * Decides which of the screen's lines a listener hears. Under the full rules text passes
 * unchanged; otherwise it gathers in out_, which the public calls hand over and empty. Between the
 * marks that begin and end a description, lines also build up paragraphs, and the finished telling
 * is stored under its place. When that place is described again straight after a pause, only
 * sentences missing from the stored telling are said. Encode and Decode carry this memory as
 * bytes.
 */
#include "platform/lines/reader_text.h"

#include <iterator>

#include "platform/host_services/state_bytes.h"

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
  // Joining the lines first makes the result independent of where the screen wrapped them. A mark
  // with no blank after it does not cut, so "3.5" stays whole, while `"Go." He left.` gives
  // `"Go."` and `He left.`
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
    // The loop's own increment then lands on start, the first letter of the next sentence.
    i = start - 1;
  }
  if (start < text.size()) sentences.push_back(text.substr(start));
  return sentences;
}

}  // namespace

void ReaderText::Say(std::string_view line) {
  // Lines left out may leave two empty lines side by side: they are one.
  if (line.empty()) {
    if (memory_.last_empty) return;
    memory_.last_empty = true;
  } else {
    memory_.last_empty = false;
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
    // With only_new_ set nothing is said yet: the paragraph is held until EndParagraph can compare
    // it whole.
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

// Skips the trace and description rules, so these lines are heard even inside a trace and never
// enter the stored telling.
std::string ReaderText::Note(std::string_view lines) {
  if (rules_.full) return std::string(lines);
  ForEachLine(lines, [&](std::string_view line) { Say(line); });
  std::string said;
  said.swap(out_);
  return said;
}

// Reached at an empty line, at a wait and at the description's end; with nothing collected it does
// nothing, so repeated calls are harmless.
void ReaderText::EndParagraph() {
  if (paragraph_.empty()) return;
  if (only_new_) {
    const std::vector<std::string> sentences = Sentences(paragraph_);
    std::string fresh;
    size_t fresh_count = 0;
    for (const std::string& sentence : sentences) {
      const auto old = unmatched_.find(sentence);
      if (old != unmatched_.end() && old->second > 0) {
        // Matches are used up: a sentence told once before but twice now is said once.
        --old->second;
        continue;
      }
      fresh += (fresh.empty() ? "" : " ") + sentence;
      ++fresh_count;
    }
    if (fresh_count > 0) {
      if (said_in_description_) Say("");
      // A wholly new paragraph keeps its line breaks; a partly new one is said as a single line of
      // its fresh sentences.
      if (fresh_count == sentences.size()) {
        for (const std::string& line : paragraph_) Say(line);
      } else {
        Say(fresh);
      }
      said_in_description_ = true;
    }
  }
  // Kept as lines, an empty one after each paragraph; cut into sentences only when compared.
  for (const std::string& line : paragraph_) {
    telling_ += line;
    telling_ += '\n';
  }
  telling_ += '\n';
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
      const auto told = memory_.tellings.find(place);
      // A command wait clears paused, so a description that follows a command is said in full, as
      // is the first one after a restart, whatever its place.
      only_new_ = memory_.paused && !memory_.restarted && told != memory_.tellings.end();
      memory_.restarted = false;
      said_in_description_ = false;
      unmatched_.clear();
      if (only_new_) {
        std::vector<std::string> paragraph;
        ForEachLine(told->second, [&](std::string_view line) {
          if (!line.empty()) {
            paragraph.emplace_back(line);
            return;
          }
          // Relies on the empty line that EndParagraph puts after every paragraph; without it the
          // last paragraph would not be counted.
          for (const std::string& sentence : Sentences(paragraph)) ++unmatched_[sentence];
          paragraph.clear();
        });
      }
      telling_.clear();
      place_ = place;
      memory_.paused = false;
      break;
    }
    case TextMark::DescriptionEnd:
      // An end without a beginning must not overwrite the telling stored for place_.
      if (!describing_) break;
      EndParagraph();
      // Only now is the earlier telling replaced; the old text left in telling_ is cleared when
      // the next description begins.
      memory_.tellings[place_].swap(telling_);
      describing_ = false;
      break;
    case TextMark::Restart:
      memory_.restarted = true;
      break;
  }
  std::string said;
  said.swap(out_);
  return said;
}

std::string ReaderText::AtMark(ScreenLines& lines, TextMark mark, int32_t place) {
  // The row a description ends on is its own, even when the cursor stays on it.
  if (mark == TextMark::DescriptionEnd) lines.AtWait(KeyWait::Key);
  // Pending text is taken before the mark changes any state, so it is judged by the rules in force
  // when it was written.
  std::string said = Said(lines.TakeText());
  said += Mark(mark, place);
  if (mark == TextMark::Restart) {
    lines.AddLine(kRestartLine);
    said += Note(lines.TakeText());
  }
  return said;
}

std::string ReaderText::AtWait(KeyWait wait) {
  if (rules_.full) return {};
  // The listener must hear what stands before a wait inside a description.
  if (describing_) EndParagraph();
  // Waits other than these two leave paused as it was.
  if (wait == KeyWait::Pause) memory_.paused = true;
  if (wait == KeyWait::Command) memory_.paused = false;
  std::string said;
  said.swap(out_);
  return said;
}

// Layout: a flag byte, the number of places, then a place number and its text for each. Paused
// with last_empty gives 1 + 4 = 5. A description still under way is not included.
std::vector<uint8_t> ReaderText::Encode(const Memory& memory) {
  std::vector<uint8_t> out;
  out.push_back(static_cast<uint8_t>((memory.paused ? 1 : 0) | (memory.restarted ? 2 : 0) |
                                     (memory.last_empty ? 4 : 0)));
  Put32(out, static_cast<uint32_t>(memory.tellings.size()));
  for (const auto& [place, lines] : memory.tellings) {
    Put32(out, static_cast<uint32_t>(place));
    PutBlob(out, reinterpret_cast<const uint8_t*>(lines.data()), lines.size());
  }
  return out;
}

std::optional<ReaderText::Memory> ReaderText::Decode(const uint8_t* bytes, size_t length) {
  Memory memory;
  if (length == 0) return memory;  // nothing said yet
  StateBytesReader in(bytes, length);
  uint8_t flags = 0;
  uint32_t places = 0;
  // Three flag bits make 7 the highest valid value. Truncated input, a repeated place or bytes
  // left over also reject the whole, so no partly read memory is returned.
  if (!in.Byte(flags) || flags > 7 || !in.Get32(places)) return std::nullopt;
  memory.paused = (flags & 1) != 0;
  memory.restarted = (flags & 2) != 0;
  memory.last_empty = (flags & 4) != 0;
  for (uint32_t i = 0; i < places; ++i) {
    uint32_t place = 0;
    const uint8_t* lines = nullptr;
    size_t lines_length = 0;
    if (!in.Get32(place) || !in.GetBlob(length, lines, lines_length)) return std::nullopt;
    const bool fresh = memory.tellings
                           .try_emplace(static_cast<int32_t>(place),
                                        reinterpret_cast<const char*>(lines), lines_length)
                           .second;
    if (!fresh) return std::nullopt;  // a place twice
  }
  if (!in.AtEnd()) return std::nullopt;
  return memory;
}

}  // namespace vellumor
