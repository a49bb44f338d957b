#include "store/netscape_bookmarks.h"

#include <optional>

#include "util/url/code_points.h"

namespace qv::store {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kDocumentType = "NETSCAPE-Bookmark-file";

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool contains_letters(std::string_view text, std::string_view part) {
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
    if (same_letters(text.substr(i, part.size()), part)) return true;
  }
  return false;
}

int digit_value(char c, bool hex) {
  if (is_ascii_digit(c)) return c - '0';
  if (!hex) return -1;
  char l = lower(c);
  return l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

// Decodes the reference at the start of `text` (which begins with "&") onto `out`; the number of bytes
// it took, 0 when it is no reference the reader knows.
std::size_t decode_reference(std::string_view text, std::string& out) {
  if (text.size() > 1 && text[1] == '#') {
    std::size_t at = 2;
    bool hex = at < text.size() && (text[at] == 'x' || text[at] == 'X');
    if (hex) ++at;
    const std::size_t digits = at;
    char32_t value = 0;
    for (int digit; at < text.size() && (digit = digit_value(text[at], hex)) >= 0; ++at) {
      // Past U+10FFFF the value only has to stay out of range, not grow.
      if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    }
    if (at == digits) return 0;
    if (at < text.size() && text[at] == ';') ++at;
    bool scalar = value != 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
    url::append_utf8(out, scalar ? value : U'\uFFFD');
    return at;
  }
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"},
      {"AMP", "&"}, {"LT", "<"}, {"GT", ">"}, {"QUOT", "\""}, {"nbsp", "\u00A0"},
  };
  // No known name is longer than 4 letters, so the ";" is looked for no further.
  std::size_t semicolon = text.substr(0, 6).find(';', 1);
  if (semicolon == std::string_view::npos) return 0;
  std::string_view name = text.substr(1, semicolon - 1);
  for (const auto& [known, decoded] : kNames) {
    if (name == known) {
      out += decoded;
      return semicolon + 1;
    }
  }
  return 0;
}

// "ADD_DATE" (decimal seconds since 1970) in milliseconds; 0 when missing, malformed or too large.
std::uint64_t seconds_to_ms(std::string_view seconds) {
  if (seconds.empty() || seconds.size() > 16) return 0;  // 16 digits of seconds still fit as ms
  std::uint64_t value = 0;
  for (char c : seconds) {
    if (!is_ascii_digit(c)) return 0;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value * 1000;
}

// One start or end tag, with the two attributes the reader uses (raw, not yet decoded).
struct Tag {
  std::string_view name;
  bool end = false;
  std::optional<std::string_view> href;
  std::string_view add_date;
};

// The reading of one file: where the text is, what is being captured (a link's or a heading's
// text), the folders open around it and what it has found so far.
class NetscapeReader {
 public:
  explicit NetscapeReader(std::string_view text) : text_(text) {}

  Result<std::vector<ImportEntry>> read() {
    if (text_.starts_with(kByteOrderMark)) at_ = kByteOrderMark.size();
    while (at_ < text_.size() && failure_.empty()) {
      std::size_t open = text_.find('<', at_);
      if (open == std::string_view::npos) open = text_.size();
      if (capture_ != Capture::None) captured_ += decode_character_references(text_.substr(at_, open - at_));
      at_ = open;
      if (at_ < text_.size()) read_markup();
    }
    finish_capture();
    if (!failure_.empty()) return error(failure_);
    if (!bookmark_file_) return error(std::string(kNotABookmarksFile));
    if (found_ > kMaxBookmarks) return error(file_holds_too_many_bookmarks(found_));
    if (entries_.empty()) return error(std::string(kNoBookmarksFound));
    return std::move(entries_);
  }

 private:
  enum class Capture { None, Link, Heading };

  // At a "<": a comment, a declaration, a tag, or a "<" that is only text.
  void read_markup() {
    std::string_view rest = text_.substr(at_);
    if (rest.starts_with("<!--")) {
      skip_past("-->");
    } else if (rest.starts_with("<!") || rest.starts_with("<?")) {
      std::size_t end = text_.find('>', at_);
      std::string_view declaration = text_.substr(at_, end == std::string_view::npos ? end : end - at_);
      if (contains_letters(declaration, kDocumentType)) bookmark_file_ = true;
      at_ = end == std::string_view::npos ? text_.size() : end + 1;
    } else if (auto tag = read_tag()) {
      on_tag(*tag);
    } else {
      if (capture_ != Capture::None) captured_ += '<';
      ++at_;
    }
  }

  void skip_past(std::string_view end) {
    std::size_t found = text_.find(end, at_);
    at_ = found == std::string_view::npos ? text_.size() : found + end.size();
  }

  // The tag at `at_`, which is then past it; none (and `at_` unchanged) when no letter starts a name.
  std::optional<Tag> read_tag() {
    std::size_t at = at_ + 1;
    Tag tag;
    tag.end = at < text_.size() && text_[at] == '/';
    if (tag.end) ++at;
    if (at >= text_.size() || !is_ascii_letter(text_[at])) return std::nullopt;
    std::size_t name = at;
    while (at < text_.size() && (is_ascii_letter(text_[at]) || is_ascii_digit(text_[at]))) ++at;
    tag.name = text_.substr(name, at - name);
    while (true) {
      while (at < text_.size() && (is_ascii_space(text_[at]) || text_[at] == '/')) ++at;
      if (at >= text_.size()) break;
      if (text_[at] == '>') {
        ++at;
        break;
      }
      std::size_t attribute = at;
      while (at < text_.size() && !is_ascii_space(text_[at]) && text_[at] != '=' && text_[at] != '>') ++at;
      if (at == attribute) ++at;  // a lone "=": step over it
      std::string_view attribute_name = text_.substr(attribute, at - attribute);
      while (at < text_.size() && is_ascii_space(text_[at])) ++at;
      std::string_view value;
      if (at < text_.size() && text_[at] == '=') {
        ++at;
        while (at < text_.size() && is_ascii_space(text_[at])) ++at;
        if (at < text_.size() && (text_[at] == '"' || text_[at] == '\'')) {
          std::size_t close = text_.find(text_[at], at + 1);
          if (close == std::string_view::npos) close = text_.size();
          value = text_.substr(at + 1, close - at - 1);
          at = close == text_.size() ? close : close + 1;
        } else {
          std::size_t start = at;
          while (at < text_.size() && !is_ascii_space(text_[at]) && text_[at] != '>') ++at;
          value = text_.substr(start, at - start);
        }
      }
      if (same_letters(attribute_name, "href")) tag.href = value;
      if (same_letters(attribute_name, "add_date")) tag.add_date = value;
    }
    at_ = at;
    return tag;
  }

  void on_tag(const Tag& tag) {
    auto is = [&](std::string_view name) { return same_letters(tag.name, name); };
    if (tag.end) {
      if (is("a") || is("h3")) finish_capture();
      if (is("dl")) close_list();
      return;
    }
    if (is("a")) {
      finish_capture();
      capture_ = Capture::Link;
      href_ = tag.href;
      add_date_ = tag.add_date;
    } else if (is("h3")) {
      finish_capture();
      capture_ = Capture::Heading;
    } else if (is("dl")) {
      finish_capture();
      open_list();
    } else if (is("dt") || is("dd") || is("hr") || is("h1")) {
      // A new item or a description: a link or heading left open ends here.
      finish_capture();
      if (is("dt")) heading_.reset();
    }
  }

  // A list opens: the folder named by the heading just before it, if any, contains what follows.
  void open_list() {
    bookmark_file_ = true;
    if (path_lengths_.size() > kMaxFolderDepth) {  // the outermost list is no folder
      failure_ = "a folder in this file is nested deeper than " + std::to_string(kMaxFolderDepth) + " folders";
      return;
    }
    path_lengths_.push_back(path_.size());
    if (heading_ && !heading_->empty()) {
      if (!path_.empty()) path_ += '/';
      path_ += *heading_;
    }
    heading_.reset();
  }

  void close_list() {
    finish_capture();
    heading_.reset();
    if (path_lengths_.empty()) return;  // a stray end tag
    path_.resize(path_lengths_.back());
    path_lengths_.pop_back();
  }

  void finish_capture() {
    Capture was = capture_;
    capture_ = Capture::None;
    if (was == Capture::Heading) heading_ = std::move(captured_);
    if (was == Capture::Link) add_link();
    captured_.clear();
  }

  void add_link() {
    if (!href_ || !bookmark_file_) return;  // a page's link before any list is no bookmark
    std::string url = decode_character_references(*href_);
    if (!url.starts_with("http://") && !url.starts_with("https://")) return;
    if (++found_ > kMaxBookmarks) return;  // only counted, for the refusal
    copied_path_bytes_ += path_.size();
    if (copied_path_bytes_ > kMaxHtmlFolderPathBytes) {
      failure_ = "the folder paths in this file take more than " + std::to_string(kMaxHtmlFolderPathBytes >> 20) +
                 " MiB; a bookmarks file this large is not imported";
      return;
    }
    entries_.push_back(ImportEntry{std::move(url), std::move(captured_),
                                   path_.empty() ? std::nullopt : std::optional(path_), seconds_to_ms(add_date_)});
  }

  std::string_view text_;
  std::size_t at_ = 0;
  bool bookmark_file_ = false;  // the document type or a list was seen
  std::string failure_;

  Capture capture_ = Capture::None;
  std::string captured_;
  std::optional<std::string_view> href_;
  std::string_view add_date_;

  std::optional<std::string> heading_;     // the last folder heading's name, until a list takes it
  std::string path_;                       // the folders around the text, joined with "/"
  std::vector<std::size_t> path_lengths_;  // per open list, the path's length before it
  std::size_t copied_path_bytes_ = 0;

  std::vector<ImportEntry> entries_;
  std::size_t found_ = 0;
};

}  // namespace

bool looks_like_markup(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  return text.starts_with('<');
}

std::string decode_character_references(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    std::size_t amp = text.find('&');
    out.append(text.substr(0, amp));
    if (amp == std::string_view::npos) break;
    text.remove_prefix(amp);
    std::size_t used = decode_reference(text, out);
    if (used == 0) {
      out += '&';
      used = 1;
    }
    text.remove_prefix(used);
  }
  return out;
}

Result<std::vector<ImportEntry>> read_netscape_bookmarks(std::string_view text) { return NetscapeReader(text).read(); }

}  // namespace qv::store
