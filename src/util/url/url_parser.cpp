// The basic URL parser: a state machine over the input's code points.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "util/url/code_points.h"
#include "util/url/host.h"
#include "util/url/url.h"

namespace qv::url {
namespace {

// Lies outside the Unicode range, so it cannot be mistaken for a real code point. The end of input
// is handed to the current state as one more step.
constexpr char32_t kEof = 0xFFFFFFFF;

// What the parser expects at the pointer. An absolute special URL goes through scheme, the slash
// states, authority, host, perhaps port, path_start and path, then query and fragment. Input
// without a scheme goes through no_scheme and takes its missing components from the base. File
// URLs have their own states in place of authority, host and port.
enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

// "C:" or "C|" (normalized: only "C:").
bool is_windows_drive_letter(std::u32string_view text, bool normalized = false) {
  return text.size() == 2 && is_ascii_alpha(text[0]) && (text[1] == ':' || (!normalized && text[1] == '|'));
}

bool is_normalized_windows_drive_letter(std::string_view segment) {
  return segment.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(segment[0])) && segment[1] == ':';
}

// The letter counts only when the segment ends right after it: "C:/x" and "C|" qualify, "C:x" does
// not.
bool starts_with_windows_drive_letter(std::u32string_view rest) {
  if (rest.size() < 2 || !is_windows_drive_letter(rest.substr(0, 2))) return false;
  if (rest.size() == 2) return true;
  char32_t third = rest[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

// Only `text` is folded, so `lower` must already be lower-case.
bool equals_ignoring_ascii_case(std::u32string_view text, std::u32string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ascii_lower(text[i]) != lower[i]) return false;
  }
  return true;
}

bool is_single_dot_segment(std::u32string_view segment) {
  return segment == U"." || equals_ignoring_ascii_case(segment, U"%2e");
}

// Escaped dots count as dots, in either case, so "/a/%2E%2e/b" ends up as "/b".
bool is_double_dot_segment(std::u32string_view segment) {
  return segment == U".." || equals_ignoring_ascii_case(segment, U".%2e") ||
         equals_ignoring_ascii_case(segment, U"%2e.") || equals_ignoring_ascii_case(segment, U"%2e%2e");
}

void shorten_path(Url& url) {
  if (url.scheme == "file" && url.path.size() == 1 && is_normalized_windows_drive_letter(url.path[0])) {
    return;
  }
  if (!url.path.empty()) url.path.pop_back();
}

// The input as code points, without leading and trailing C0 controls and spaces and without any
// tab or newline.
std::u32string preprocess(std::string_view input) {
  std::u32string decoded = decode_utf8(input);
  std::size_t begin = 0, end = decoded.size();
  while (begin < end && decoded[begin] <= 0x20) ++begin;
  while (end > begin && decoded[end - 1] <= 0x20) --end;
  std::u32string out;
  out.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    char32_t c = decoded[i];
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

// Runs once for one input: no field is reset, so each parse needs a new object. `base` is borrowed
// and must stay alive until run() returns. Each step handles one code point in the current state,
// and may fill url_, change state_ and move pointer_.
class Parser {
 public:
  Parser(std::u32string input, const Url* base) : input_(std::move(input)), base_(base) {}

  std::optional<Url> run() {
    for (;; ++pointer_) {
      if (!step(at(pointer_))) return std::nullopt;
      // A state may step back, so the end is where the pointer stands after the step.
      if (pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) break;
    }
    return url_;
  }

 private:
  char32_t at(std::ptrdiff_t i) const {
    return i >= 0 && static_cast<std::size_t>(i) < input_.size() ? input_[i] : kEof;
  }
  // The bounds check matters at the end of input, where substr could be asked to start past the
  // end.
  std::u32string_view from_pointer() const {
    std::size_t here = static_cast<std::size_t>(pointer_);
    return here < input_.size() ? std::u32string_view(input_).substr(here) : std::u32string_view();
  }
  bool special() const { return is_special_scheme(url_.scheme); }
  // "/", or "\" in a special URL.
  bool is_slash(char32_t c) const { return c == '/' || (c == '\\' && special()); }
  // The end of an authority component.
  bool ends_authority(char32_t c) const {
    return c == kEof || c == '/' || c == '?' || c == '#' || (c == '\\' && special());
  }
  // Cancels the increment in run(), so that the next state reads the same code point. At the end
  // of input it also keeps the loop going for one more step, which lets the next state see kEof.
  void go_back() { --pointer_; }
  void copy_authority_from_base() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
  }
  std::string take_buffer_utf8() {
    std::string out;
    out.reserve(buffer_.size());
    for (char32_t c : buffer_) append_utf8(out, c);
    buffer_.clear();
    return out;
  }

  // Handles one code point; false on failure.
  bool step(char32_t c);
  bool step_authority(char32_t c);
  bool step_host(char32_t c);
  bool step_port(char32_t c);
  bool step_file(char32_t c);
  void step_file_slash(char32_t c);
  bool step_file_host(char32_t c);
  void step_path(char32_t c);
  void step_opaque_path(char32_t c);

  std::u32string input_;
  const Url* base_;
  Url url_;
  State state_ = State::scheme_start;
  // Signed, because stepping back from the first code point leaves it at -1 until run() adds one.
  std::ptrdiff_t pointer_ = 0;
  // Code points gathered for the current component; in the path state, already percent-encoded.
  std::u32string buffer_;
  bool at_sign_seen_ = false;
  // While set, a ":" belongs to an IPv6 address and does not start the port.
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
};

bool Parser::step(char32_t c) {
  switch (state_) {
    case State::scheme_start:
      if (is_ascii_alpha(c)) {
        buffer_.push_back(ascii_lower(c));
        state_ = State::scheme;
      } else {
        state_ = State::no_scheme;
        go_back();
      }
      return true;

    case State::scheme:
      if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
        buffer_.push_back(ascii_lower(c));
      } else if (c == ':') {
        url_.scheme = take_buffer_utf8();
        if (url_.scheme == "file") {
          state_ = State::file;
        } else if (special() && base_ && base_->scheme == url_.scheme) {
          // With a base of the same scheme, "http:x" is read as a relative reference; only "//"
          // starts a new authority.
          state_ = State::special_relative_or_authority;
        } else if (special()) {
          state_ = State::special_authority_slashes;
        } else if (at(pointer_ + 1) == '/') {
          state_ = State::path_or_authority;
          // Skips the first slash, so path_or_authority looks at the code point after it.
          ++pointer_;
        } else {
          url_.opaque_path = true;
          // step_opaque_path appends to path[0], so the one item must exist before that state
          // begins.
          url_.path = {""};
          state_ = State::opaque_path;
        }
      } else {
        // Not a scheme after all: start over, reading the input as relative.
        buffer_.clear();
        state_ = State::no_scheme;
        // The increment in run() brings this to 0, the first code point.
        pointer_ = -1;
      }
      return true;

    case State::no_scheme:
      // Input without a scheme needs a base, and a base with an opaque path can only be given a
      // new fragment.
      if (!base_ || (base_->opaque_path && c != '#')) return false;
      if (base_->opaque_path) {
        url_.scheme = base_->scheme;
        url_.path = base_->path;
        url_.opaque_path = true;
        url_.query = base_->query;
        url_.fragment = "";
        state_ = State::fragment;
      } else {
        state_ = base_->scheme != "file" ? State::relative : State::file;
        go_back();
      }
      return true;

    case State::special_relative_or_authority:
      if (c == '/' && at(pointer_ + 1) == '/') {
        state_ = State::special_authority_ignore_slashes;
        ++pointer_;
      } else {
        state_ = State::relative;
        go_back();
      }
      return true;

    case State::path_or_authority:
      if (c == '/') {
        state_ = State::authority;
      } else {
        state_ = State::path;
        go_back();
      }
      return true;

    case State::relative:
      // Must come before is_slash, which reads the scheme to decide whether "\" counts as a slash.
      url_.scheme = base_->scheme;
      if (is_slash(c)) {
        state_ = State::relative_slash;
        return true;
      }
      copy_authority_from_base();
      url_.path = base_->path;
      url_.query = base_->query;
      if (c == '?') {
        url_.query = "";
        state_ = State::query;
      } else if (c == '#') {
        url_.fragment = "";
        state_ = State::fragment;
      } else if (c != kEof) {
        // The base's query survives only when the reference is empty or just a fragment. Dropping
        // the last segment makes "c" against "/a/b" give "/a/c".
        url_.query.reset();
        shorten_path(url_);
        state_ = State::path;
        go_back();
      }
      return true;

    case State::relative_slash:
      if (is_slash(c)) {
        state_ = special() ? State::special_authority_ignore_slashes : State::authority;
      } else {
        copy_authority_from_base();
        state_ = State::path;
        go_back();
      }
      return true;

    case State::special_authority_slashes:
      if (c == '/' && at(pointer_ + 1) == '/') {
        state_ = State::special_authority_ignore_slashes;
        ++pointer_;
      } else {
        state_ = State::special_authority_ignore_slashes;
        go_back();
      }
      return true;

    case State::special_authority_ignore_slashes:
      if (c != '/' && c != '\\') {
        state_ = State::authority;
        go_back();
      }
      return true;

    case State::authority: return step_authority(c);
    case State::host: return step_host(c);
    case State::port: return step_port(c);
    case State::file: return step_file(c);
    case State::file_slash: step_file_slash(c); return true;
    case State::file_host: return step_file_host(c);

    case State::path_start:
      if (special()) {
        state_ = State::path;
        if (c != '/' && c != '\\') go_back();
      } else if (c == '?') {
        url_.query = "";
        state_ = State::query;
      } else if (c == '#') {
        url_.fragment = "";
        state_ = State::fragment;
      } else if (c != kEof) {
        state_ = State::path;
        if (c != '/') go_back();
      }
      return true;

    case State::path: step_path(c); return true;
    case State::opaque_path: step_opaque_path(c); return true;

    case State::query:
      if (c == '#') {
        url_.fragment = "";
        state_ = State::fragment;
      } else if (c != kEof) {
        append_percent_encoded(*url_.query, c, special() ? EncodeSet::special_query : EncodeSet::query);
      }
      return true;

    case State::fragment:
      if (c != kEof) append_percent_encoded(*url_.fragment, c, EncodeSet::fragment);
      return true;
  }
  return false;
}

// Whether the text is credentials or a host is not known until "@" or the end of the authority. It
// is therefore buffered, then either moved into username and password or read again by the host
// state.
bool Parser::step_authority(char32_t c) {
  if (c == '@') {
    if (at_sign_seen_) buffer_.insert(0, U"%40");
    at_sign_seen_ = true;
    for (char32_t code_point : buffer_) {
      // Only the first colon separates. Later ones go into the password, and the flag is a member
      // so that this holds across several "@".
      if (code_point == ':' && !password_token_seen_) {
        password_token_seen_ = true;
        continue;
      }
      append_percent_encoded(password_token_seen_ ? url_.password : url_.username, code_point, EncodeSet::userinfo);
    }
    buffer_.clear();
  } else if (ends_authority(c)) {
    // Credentials without a host ("http://user@/") are invalid.
    if (at_sign_seen_ && buffer_.empty()) return false;
    pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
    buffer_.clear();
    state_ = State::host;
  } else {
    buffer_.push_back(c);
  }
  return true;
}

bool Parser::step_host(char32_t c) {
  if (c == ':' && !inside_brackets_) {
    // A port needs a host before it, whatever the scheme.
    if (buffer_.empty()) return false;
    auto host = parse_host(buffer_, !special());
    if (!host) return false;
    url_.host = std::move(host);
    buffer_.clear();
    state_ = State::port;
  } else if (ends_authority(c)) {
    go_back();
    if (special() && buffer_.empty()) return false;
    auto host = parse_host(buffer_, !special());
    if (!host) return false;
    url_.host = std::move(host);
    buffer_.clear();
    state_ = State::path_start;
  } else {
    if (c == '[') inside_brackets_ = true;
    if (c == ']') inside_brackets_ = false;
    buffer_.push_back(c);
  }
  return true;
}

bool Parser::step_port(char32_t c) {
  if (is_ascii_digit(c)) {
    buffer_.push_back(c);
    return true;
  }
  if (!ends_authority(c)) return false;
  if (!buffer_.empty()) {
    std::uint32_t port = 0;
    for (char32_t digit : buffer_) {
      port = port * 10 + (digit - '0');
      // Checking after each digit keeps the number from overflowing, however many digits there
      // are; leading zeros do no harm.
      if (port > 65535) return false;
    }
    // default_port gives nothing for non-special schemes, and that never equals a number, so their
    // port is always kept.
    if (default_port(url_.scheme) == port) url_.port.reset();
    else url_.port = static_cast<std::uint16_t>(port);
    buffer_.clear();
  }
  state_ = State::path_start;
  go_back();
  return true;
}

bool Parser::step_file(char32_t c) {
  url_.scheme = "file";
  url_.host = "";
  if (c == '/' || c == '\\') {
    state_ = State::file_slash;
  } else if (base_ && base_->scheme == "file") {
    url_.host = base_->host;
    url_.path = base_->path;
    url_.query = base_->query;
    if (c == '?') {
      url_.query = "";
      state_ = State::query;
    } else if (c == '#') {
      url_.fragment = "";
      state_ = State::fragment;
    } else if (c != kEof) {
      url_.query.reset();
      // A reference that starts with a drive letter replaces the base's whole path; any other only
      // replaces its last segment.
      if (!starts_with_windows_drive_letter(from_pointer())) shorten_path(url_);
      else url_.path.clear();
      state_ = State::path;
      go_back();
    }
  } else {
    state_ = State::path;
    go_back();
  }
  return true;
}

void Parser::step_file_slash(char32_t c) {
  if (c == '/' || c == '\\') {
    state_ = State::file_host;
    return;
  }
  if (base_ && base_->scheme == "file") {
    url_.host = base_->host;
    if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path.empty() &&
        is_normalized_windows_drive_letter(base_->path[0])) {
      url_.path.push_back(base_->path[0]);
    }
  }
  state_ = State::path;
  go_back();
}

bool Parser::step_file_host(char32_t c) {
  if (!(c == kEof || c == '/' || c == '\\' || c == '?' || c == '#')) {
    buffer_.push_back(c);
    return true;
  }
  // Leaves the terminator for the next state, which needs it to tell a path from a query or
  // fragment.
  go_back();
  if (is_windows_drive_letter(buffer_)) {
    // "file://C:/x": the drive letter is the path's first segment, not a host. The buffer
    // carries over into the path state.
    state_ = State::path;
  } else if (buffer_.empty()) {
    url_.host = "";
    state_ = State::path_start;
  } else {
    auto host = parse_host(buffer_, false);
    if (!host) return false;
    url_.host = *host == "localhost" ? "" : std::move(*host);
    buffer_.clear();
    state_ = State::path_start;
  }
  return true;
}

void Parser::step_path(char32_t c) {
  bool at_separator = c == kEof || is_slash(c);
  if (!(at_separator || c == '?' || c == '#')) {
    std::string encoded;
    append_percent_encoded(encoded, c, EncodeSet::path);
    buffer_.append(encoded.begin(), encoded.end());
    return;
  }
  bool slash = is_slash(c);
  if (is_double_dot_segment(buffer_)) {
    shorten_path(url_);
    // A dot segment at the end still leaves an empty segment, which keeps the trailing slash:
    // "/a/.." gives "/" and "/a/." gives "/a/". After a slash, the next segment adds its own
    // entry.
    if (!slash) url_.path.emplace_back();
  } else if (is_single_dot_segment(buffer_)) {
    if (!slash) url_.path.emplace_back();
  } else {
    // Only the first segment of a file URL is a drive, so "C|" becomes "C:" there and stays as
    // written elsewhere.
    if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) {
      buffer_[1] = ':';
    }
    url_.path.push_back(take_buffer_utf8());
  }
  buffer_.clear();
  if (c == '?') {
    url_.query = "";
    state_ = State::query;
  } else if (c == '#') {
    url_.fragment = "";
    state_ = State::fragment;
  }
}

void Parser::step_opaque_path(char32_t c) {
  if (c == '?') {
    url_.query = "";
    state_ = State::query;
  } else if (c == '#') {
    url_.fragment = "";
    state_ = State::fragment;
  } else if (c == ' ') {
    // A space right before the query or fragment would be lost when the URL is re-parsed
    // (trailing spaces are stripped), so it is escaped there.
    char32_t next = at(pointer_ + 1);
    url_.path[0] += (next == '?' || next == '#') ? "%20" : " ";
  } else if (c != kEof) {
    append_percent_encoded(url_.path[0], c, EncodeSet::c0_control);
  }
}

}  // namespace

namespace {

// An address of this size or more is kept after it is read: while its tab opens, the navigation policy,
// the log, the session and the permissions each read the same address again, and a megabyte's host
// costs tens of milliseconds every time.
constexpr std::size_t kLongInput = 64 * 1024;

// One remembered parse. A null `url` is a result as well, so a long invalid address is not parsed
// again either. The initial empty `input` cannot match, since only texts of kLongInput bytes or
// more are compared with it.
struct LastLongParse {
  std::string input;
  std::optional<Url> url;
};

}  // namespace

std::optional<Url> parse(std::string_view input, const Url* base) {
  // The base is not part of what is remembered, so a parse with a base must not use the stored
  // result.
  if (base || input.size() < kLongInput) return Parser(preprocess(input), base).run();
  // Each thread has its own copy, so no lock is needed. The text and result stay in memory until
  // another long address replaces them or the thread ends.
  thread_local LastLongParse last;
  if (last.input != input) {
    auto url = Parser(preprocess(input), nullptr).run();
    // Stored as a copy, since the view's text may be gone by the next call. Parsing comes first,
    // so an exception there leaves the old text and result still matching.
    last.input.assign(input);
    last.url = std::move(url);
  }
  return last.url;
}

std::optional<Url> parse(std::string_view input, std::string_view base) {
  auto base_url = parse(base);
  if (!base_url) return std::nullopt;
  // The base only has to live for this call, as the result holds its own copies of what it takes
  // from it.
  return parse(input, &*base_url);
}

}  // namespace qv::url
