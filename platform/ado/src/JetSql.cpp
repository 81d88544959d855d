// The Jet dialect of the windows' SQL texts, made ready for SQLite.
//
// SQLite already reads most of it: backquoted names, [names], names in any
// letter case, unquoted non-ASCII aliases, "Between" with both ends. What
// differs is rewritten token by token, never inside a string literal:
//   #03/05/2004#        -> '2004-03-05' (dates are stored as such text)
//   Cint(x)             -> CAST(x AS INTEGER)
//   x like 1            -> x = '1' (same rows, and the index can serve it)
//   "text"              -> 'text' (Jet reads double quotes as a literal)

#include <cctype>
#include <cstdio>
#include <string>

#include "JetSql.h"
#include "ado/Adodc.h"
#include "com/Err.h"
#include "strings/PlatformTexts.h"
#include "com/Variant.h"

namespace ado {

using strings::PlatformText;
namespace jet {
namespace {

// Bytes from 0x80 up count as letters, so each byte of a UTF-8 name stays inside one Word token;
// this is how unquoted non-ASCII aliases pass through unchanged.
bool isWordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
// '$' may appear inside a name but cannot start one, so "$x" lexes as a parameter and "a$b" as one
// word.
bool isWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

// Returns the offset just past the first close at or after from, or the end of the text when there
// is none; this is how an unterminated [name] or #date# runs to the end.
size_t skipTo(std::string_view s, size_t from, char close) {
  const size_t p = s.find(close, from);
  return p == std::string_view::npos ? s.size() : p + 1;
}

// A quoted run where a doubled quote stands for one quote character.
size_t skipQuoted(std::string_view s, size_t from, char quote) {
  // from is the opening quote. For 'it''s' the doubled quote in the middle is stepped over, and
  // the offset after the last quote is returned; with no closing quote the result is the end of
  // the text.
  size_t i = from + 1;
  while (i < s.size()) {
    if (s[i] == quote) {
      if (i + 1 < s.size() && s[i + 1] == quote) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return s.size();
}

}  // namespace

// Compares byte by byte with std::tolower, so only ASCII letters fold; texts of different lengths
// fail at once.
bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Every byte of s lands in exactly one token, in order, so joining the token texts gives s back;
// translateRange relies on this to copy what it does not rewrite. With jet set, "..." is a string
// and #...# a date; otherwise "..." is a quoted name and # is punctuation.
std::vector<Token> tokenize(std::string_view s, bool jet) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t b = i;
    TokenKind kind = TokenKind::Punct;
    if (std::isspace(c)) {
      while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
      kind = TokenKind::Space;
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      // A line comment stops before its newline, which then lexes as a Space token of its own.
      const size_t nl = s.find('\n', i);
      i = nl == std::string_view::npos ? s.size() : nl;
      kind = TokenKind::Space;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const size_t e = s.find("*/", i + 2);
      i = e == std::string_view::npos ? s.size() : e + 2;
      kind = TokenKind::Space;
    } else if (c == '\'') {
      i = skipQuoted(s, i, '\'');
      kind = TokenKind::String;
    } else if (c == '"') {
      i = skipQuoted(s, i, '"');
      kind = jet ? TokenKind::JetString : TokenKind::QuotedName;
    } else if (c == '`') {
      i = skipQuoted(s, i, '`');
      kind = TokenKind::QuotedName;
    } else if (c == '[') {
      i = skipTo(s, i + 1, ']');
      kind = TokenKind::QuotedName;
    } else if (c == '#' && jet) {
      i = skipTo(s, i + 1, '#');
      kind = TokenKind::DateLiteral;
    } else if (std::isdigit(c) || (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      // A hexadecimal number is "0x" and the hex digits after it; any other number takes digits
      // and dots together, so "1.2.3" is one Number token.
      if (c == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        i += 2;
        while (i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i]))) ++i;
      } else {
        while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
        // The exponent belongs to the number only when a digit follows its optional sign: "1e-5"
        // is one token, while in "1e" the "e" becomes a Word.
        if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
          size_t j = i + 1;
          if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
          if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
            i = j;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
          }
        }
      }
      kind = TokenKind::Number;
    } else if (c == '?') {
      ++i;
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
      kind = TokenKind::Parameter;
    } else if ((c == ':' || c == '@' || c == '$') && i + 1 < s.size() && isWordStart(static_cast<unsigned char>(s[i + 1]))) {
      ++i;
      while (i < s.size() && isWordChar(static_cast<unsigned char>(s[i]))) ++i;
      kind = TokenKind::Parameter;
    } else if (isWordStart(c)) {
      while (i < s.size() && isWordChar(static_cast<unsigned char>(s[i]))) ++i;
      kind = TokenKind::Word;
    } else {
      // Any other byte is a one-byte Punct token, and so is each byte of a two-byte operator such
      // as "<>".
      ++i;
      kind = TokenKind::Punct;
    }
    out.push_back({kind, b, i});
  }
  return out;
}

// A Word comes back as written. For a quoted name, the closing quote is dropped only if present,
// so an unterminated name keeps what it has. [name] gives its inside as is, while for `...` and
// "..." a doubled quote becomes one: "a""b" gives a"b.
std::string nameOf(std::string_view sql, const Token& t) {
  std::string_view text = sql.substr(t.begin, t.end - t.begin);
  if (t.kind != TokenKind::QuotedName || text.empty()) return std::string(text);
  const char open = text.front();
  const char close = open == '[' ? ']' : open;
  std::string_view inner = text.substr(1);
  if (!inner.empty() && inner.back() == close) inner.remove_suffix(1);
  if (open == '[') return std::string(inner);
  std::string out;
  for (size_t i = 0; i < inner.size(); ++i) {
    out += inner[i];
    if (inner[i] == close && i + 1 < inner.size() && inner[i + 1] == close) ++i;
  }
  return out;
}

// Doubles each double quote inside, the inverse of nameOf: a"b becomes "a""b".
std::string quoteName(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

namespace {

std::string_view textOf(std::string_view sql, const Token& t) { return sql.substr(t.begin, t.end - t.begin); }

// Only bare Word tokens match, so a keyword spelt inside a quoted name or a string never counts.
bool isWord(std::string_view sql, const Token& t, std::string_view word) {
  return t.kind == TokenKind::Word && equalsNoCase(textOf(sql, t), word);
}

bool isPunct(std::string_view sql, const Token& t, char c) {
  return t.kind == TokenKind::Punct && t.end - t.begin == 1 && sql[t.begin] == c;
}

// Returns end when only blanks and comments remain.
size_t nextSignificant(const std::vector<Token>& tokens, size_t i, size_t end) {
  while (i < end && tokens[i].kind == TokenKind::Space) ++i;
  return i;
}

// An empty text is not all digits.
bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Turns a #...# token into a quoted stored-date text; a text that com::parseDate rejects raises a
// database error naming the literal. The time is written only when the hour, minute or second is
// nonzero: parts 2004, 3, 5, 14:30:00 give '2004-03-05 14:30:00', and midnight gives '2004-03-05'.
std::string dateLiteral(std::string_view literal) {
  std::string_view inner = literal.substr(1);
  if (!inner.empty() && inner.back() == '#') inner.remove_suffix(1);
  const auto date = com::parseDate(std::string(inner));
  if (!date) com::raise(com::err::DatabaseError, strings::platformText(PlatformText::DateSyntax, {literal}));
  const com::DateParts p = com::splitDate(*date);
  char buf[40];
  if (p.hour || p.minute || p.second)
    std::snprintf(buf, sizeof buf, "'%04d-%02d-%02d %02d:%02d:%02d'", p.year, p.month, p.day, p.hour, p.minute, p.second);
  else
    std::snprintf(buf, sizeof buf, "'%04d-%02d-%02d'", p.year, p.month, p.day);
  return buf;
}

// Rewrites a Jet double-quoted string as a single-quoted one: a doubled double quote collapses to
// one and each single quote is doubled, so "it's ""x""" becomes 'it''s "x"'.
std::string jetString(std::string_view literal) {
  std::string_view inner = literal.substr(1);
  if (!inner.empty() && inner.back() == '"') inner.remove_suffix(1);
  std::string out = "'";
  for (size_t i = 0; i < inner.size(); ++i) {
    const char c = inner[i];
    if (c == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

// For "like <whole number>" at tokens[i] (the LIKE word): the index of the
// number token when the number stands alone as the pattern, else 0.
size_t likeNumberAt(std::string_view sql, const std::vector<Token>& tokens, size_t i, size_t end) {
  const size_t n = nextSignificant(tokens, i + 1, end);
  if (n >= end || tokens[n].kind != TokenKind::Number || !allDigits(textOf(sql, tokens[n]))) return 0;
  const size_t after = nextSignificant(tokens, n + 1, end);
  // The number must be the whole pattern: only the end of the range, a word such as AND or ORDER,
  // or ')', ',' or ';' may follow it, so "like 12 || 'x'" and "like 1.5" stay as written.
  if (after < end) {
    const Token& t = tokens[after];
    const bool ends = t.kind == TokenKind::Word || isPunct(sql, t, ')') || isPunct(sql, t, ',') || isPunct(sql, t, ';');
    if (!ends) return 0;
  }
  // n is at least i + 1, so a match is never 0, and 0 can stand for none.
  return n;
}

// Returns the index of the ')' that closes the '(' at open, or end when the range ends first.
size_t matchingParen(std::string_view sql, const std::vector<Token>& tokens, size_t open, size_t end) {
  int depth = 0;
  for (size_t i = open; i < end; ++i) {
    if (isPunct(sql, tokens[i], '(')) ++depth;
    if (isPunct(sql, tokens[i], ')') && --depth == 0) return i;
  }
  return end;
}

// Builds the SQLite text by copying each token and substituting the Jet forms; a Cint without a
// balanced parenthesis after it is copied unchanged. The inside of Cint( ... ) is translated
// recursively, so a date literal there still becomes a date text inside the CAST.
std::string translateRange(std::string_view sql, const std::vector<Token>& tokens, size_t begin, size_t end) {
  std::string out;
  out.reserve(sql.size() + 16);
  for (size_t i = begin; i < end; ++i) {
    const Token& t = tokens[i];
    switch (t.kind) {
      case TokenKind::DateLiteral:
        out += dateLiteral(textOf(sql, t));
        continue;
      case TokenKind::JetString:
        out += jetString(textOf(sql, t));
        continue;
      case TokenKind::Word: {
        if (isWord(sql, t, "cint")) {
          const size_t open = nextSignificant(tokens, i + 1, end);
          if (open < end && isPunct(sql, tokens[open], '(')) {
            const size_t close = matchingParen(sql, tokens, open, end);
            if (close < end) {
              out += "CAST(";
              out += translateRange(sql, tokens, open + 1, close);
              out += " AS INTEGER)";
              // The loop's ++i then steps past the closing parenthesis.
              i = close;
              continue;
            }
          }
        }
        // "not like 5" is taken as one unit and becomes "<> '5'", with the blanks between the
        // words dropped; a NOT without such a LIKE after it falls through and is copied.
        if (isWord(sql, t, "not")) {
          const size_t like = nextSignificant(tokens, i + 1, end);
          if (like < end && isWord(sql, tokens[like], "like")) {
            if (const size_t n = likeNumberAt(sql, tokens, like, end)) {
              out += "<> '";
              out += textOf(sql, tokens[n]);
              out += "'";
              i = n;
              continue;
            }
          }
        }
        if (isWord(sql, t, "like")) {
          if (const size_t n = likeNumberAt(sql, tokens, i, end)) {
            out += "= '";
            out += textOf(sql, tokens[n]);
            out += "'";
            // i lands on the number, so the pattern is not copied a second time.
            i = n;
            continue;
          }
        }
        break;
      }
      default:
        break;
    }
    out += textOf(sql, t);
  }
  return out;
}

// Words that can follow the source in FROM without being its alias. Such a word ends the source,
// and unless it is WHERE, ORDER or LIMIT, the statement is not simple.
bool isClauseWord(std::string_view sql, const Token& t) {
  static const char* const words[] = {"where", "order", "limit", "group", "having", "join", "inner", "left", "right",
                                      "full", "cross", "natural", "union", "except", "intersect", "window", "on", "using"};
  if (t.kind != TokenKind::Word) return false;
  for (const char* w : words)
    if (equalsNoCase(textOf(sql, t), w)) return true;
  return false;
}

// These names rule out a select list only when a '(' follows them, so a column merely named count
// does not.
bool isAggregate(std::string_view sql, const Token& t) {
  static const char* const words[] = {"count", "sum", "avg", "min", "max", "total", "group_concat", "string_agg"};
  if (t.kind != TokenKind::Word) return false;
  for (const char* w : words)
    if (equalsNoCase(textOf(sql, t), w)) return true;
  return false;
}

}  // namespace

// Works on significant tokens only and returns early, with simple still false, once the text
// leaves the single-source form; the fields found by then stay filled in. Example: "SELECT a, ?
// FROM t x WHERE b = ?" gives source t, qualifier x, fromEnd after x and one select-list
// parameter.
SelectShape analyseSelect(std::string_view sql) {
  SelectShape shape;
  const std::vector<Token> tokens = tokenize(sql, false);
  std::vector<size_t> sig;
  for (size_t i = 0; i < tokens.size(); ++i)
    if (tokens[i].kind != TokenKind::Space) sig.push_back(i);
  while (!sig.empty() && isPunct(sql, tokens[sig.back()], ';')) sig.pop_back();
  if (sig.empty() || !isWord(sql, tokens[sig[0]], "select")) return shape;
  shape.selectListBegin = tokens[sig[0]].end;
  size_t k = 1;
  if (k < sig.size() && isWord(sql, tokens[sig[k]], "distinct")) return shape;
  int depth = 0;
  for (; k < sig.size(); ++k) {
    const Token& t = tokens[sig[k]];
    if (isPunct(sql, t, '(')) ++depth;
    if (isPunct(sql, t, ')')) --depth;
    if (t.kind == TokenKind::Parameter) ++shape.selectListParameters;
    // An aggregate call anywhere in the select list, even inside a subquery there, rules the
    // statement out.
    if (isAggregate(sql, t) && k + 1 < sig.size() && isPunct(sql, tokens[sig[k + 1]], '(')) return shape;
    // A FROM inside parentheses belongs to a subquery in the select list and is passed over.
    if (depth == 0 && isWord(sql, t, "from")) break;
  }
  // With no top-level FROM at all the statement is not simple, and fromPos stays 0.
  if (k >= sig.size()) return shape;
  shape.fromPos = tokens[sig[k]].begin;
  ++k;
  if (k >= sig.size()) return shape;
  const Token& src = tokens[sig[k]];
  // The source must be one name; a '(' starting a subquery, or a clause word, rules it out.
  if (!(src.kind == TokenKind::QuotedName || (src.kind == TokenKind::Word && !isClauseWord(sql, src)))) return shape;
  shape.source = nameOf(sql, src);
  shape.qualifier = shape.source;
  shape.fromEnd = src.end;
  ++k;
  if (k < sig.size() && isWord(sql, tokens[sig[k]], "as")) ++k;
  if (k < sig.size()) {
    const Token& a = tokens[sig[k]];
    if (a.kind == TokenKind::QuotedName || (a.kind == TokenKind::Word && !isClauseWord(sql, a))) {
      shape.qualifier = nameOf(sql, a);
      shape.fromEnd = a.end;
      ++k;
    }
  }
  // Anything after the source and alias other than WHERE, ORDER or LIMIT, such as a comma, JOIN or
  // ON, means more than one source.
  if (k < sig.size()) {
    const Token& t = tokens[sig[k]];
    if (!(isWord(sql, t, "where") || isWord(sql, t, "order") || isWord(sql, t, "limit"))) return shape;
  }
  depth = 0;
  for (; k < sig.size(); ++k) {
    const Token& t = tokens[sig[k]];
    if (isPunct(sql, t, '(')) ++depth;
    if (isPunct(sql, t, ')')) --depth;
    if (isPunct(sql, t, ';')) return shape;  // a second statement
    if (depth == 0 && (isWord(sql, t, "group") || isWord(sql, t, "having") || isWord(sql, t, "union") ||
                       isWord(sql, t, "except") || isWord(sql, t, "intersect") || isWord(sql, t, "window")))
      return shape;
  }
  shape.simple = true;
  return shape;
}

std::string countQuery(std::string_view sql) {
  const std::vector<Token> tokens = tokenize(sql, false);
  size_t end = tokens.size();
  while (end > 0 && (tokens[end - 1].kind == TokenKind::Space || isPunct(sql, tokens[end - 1], ';'))) --end;
  size_t cut = end ? tokens[end - 1].end : 0;
  size_t orderAt = std::string_view::npos;
  bool limited = false;
  int depth = 0;
  for (size_t i = 0; i < end; ++i) {
    const Token& t = tokens[i];
    if (isPunct(sql, t, '(')) ++depth;
    if (isPunct(sql, t, ')')) --depth;
    // Only ORDER BY and LIMIT at the outer level count; those of subqueries stay inside the
    // counted text.
    if (depth != 0) continue;
    if (isWord(sql, t, "order")) {
      const size_t by = nextSignificant(tokens, i + 1, end);
      if (by < end && isWord(sql, tokens[by], "by")) {
        orderAt = t.begin;
        // A later ORDER BY clears a LIMIT seen before it, so only what follows the last one
        // matters.
        limited = false;
      }
    } else if (isWord(sql, t, "limit")) {
      limited = true;
    }
  }
  if (orderAt != std::string_view::npos && !limited) cut = orderAt;
  // The line break ends a comment that the cut text may close with.
  return "SELECT count(*) FROM (" + std::string(sql.substr(0, cut)) + "\n)";
}

// Each listed name counts wherever it appears as a bare word, so a column named like one of these
// functions also gives false.
bool sameRowsOnSameData(std::string_view sql) {
  static const char* const words[] = {"random", "randomblob", "changes", "total_changes", "last_insert_rowid",
                                      "current_date", "current_time", "current_timestamp", "sqlite_offset"};
  for (const Token& t : tokenize(sql, false)) {
    if (t.kind == TokenKind::Word) {
      for (const char* w : words)
        if (isWord(sql, t, w)) return false;
    } else if (t.kind == TokenKind::String) {
      // date('now'), datetime(' NOW ', 'localtime') and the like
      std::string_view inner = textOf(sql, t).substr(1);
      if (!inner.empty() && inner.back() == '\'') inner.remove_suffix(1);
      while (!inner.empty() && inner.front() == ' ') inner.remove_prefix(1);
      while (!inner.empty() && inner.back() == ' ') inner.remove_suffix(1);
      if (equalsNoCase(inner, "now")) return false;
    }
  }
  return true;
}

// Example with tieBreaker __ado_rowid: "SELECT * FROM t ORDER BY a DESC, b" gives forward "...
// ORDER BY a DESC, b, __ado_rowid ASC" and backward "SELECT * FROM t ORDER BY a ASC, b DESC,
// __ado_rowid DESC". Flipping each direction gives the exact reverse only because SQLite puts
// NULLs first when ascending and last when descending, hence the refusal of NULLS FIRST or LAST.
BothWays bothWays(std::string_view sql, std::string_view tieBreaker) {
  const std::vector<Token> tokens = tokenize(sql, false);
  size_t end = tokens.size();
  while (end > 0 && (tokens[end - 1].kind == TokenKind::Space || isPunct(sql, tokens[end - 1], ';'))) --end;
  // The last ORDER BY at the outer level, and nothing after its terms.
  size_t termsBegin = 0, orderAt = std::string_view::npos;
  int depth = 0;
  for (size_t i = 0; i < end; ++i) {
    const Token& t = tokens[i];
    if (isPunct(sql, t, '(')) ++depth;
    if (isPunct(sql, t, ')')) --depth;
    // A ';' at any depth means a second statement, so nothing is turned around.
    if (isPunct(sql, t, ';')) return {};
    if (depth != 0) continue;
    if (isWord(sql, t, "limit") || isWord(sql, t, "offset") || isWord(sql, t, "nulls")) return {};
    if (isWord(sql, t, "order")) {
      const size_t by = nextSignificant(tokens, i + 1, end);
      if (by < end && isWord(sql, tokens[by], "by")) {
        orderAt = i;
        termsBegin = by + 1;
      }
    }
  }
  // Unbalanced parentheses are refused too; this also leaves depth at 0 for the term scan.
  if (orderAt == std::string_view::npos || depth != 0) return {};

  // Each term's expression and whether it sorts descending.
  struct Term {
    std::string expression;
    bool descending = false;
  };
  std::vector<Term> terms;
  size_t from = termsBegin;
  // i runs one past end so that the final term is closed like the others, without a comma.
  for (size_t i = termsBegin; i <= end; ++i) {
    if (i < end) {
      if (isPunct(sql, tokens[i], '(')) ++depth;
      if (isPunct(sql, tokens[i], ')')) --depth;
      if (depth != 0 || !isPunct(sql, tokens[i], ',')) continue;
    }
    size_t last = i;
    while (last > from && tokens[last - 1].kind == TokenKind::Space) --last;
    Term term;
    // A trailing ASC or DESC is stripped from the term and kept as its direction; without one, the
    // term sorts ascending.
    if (last > from && (isWord(sql, tokens[last - 1], "asc") || isWord(sql, tokens[last - 1], "desc"))) {
      term.descending = isWord(sql, tokens[last - 1], "desc");
      --last;
    }
    size_t first = from;
    while (first < last && tokens[first].kind == TokenKind::Space) ++first;
    while (last > first && tokens[last - 1].kind == TokenKind::Space) --last;
    // An empty term, as in an ORDER BY with nothing after it or a doubled comma, refuses the
    // statement; this also keeps terms from being empty below.
    if (first >= last) return {};
    term.expression = std::string(sql.substr(tokens[first].begin, tokens[last - 1].end - tokens[first].begin));
    terms.push_back(std::move(term));
    from = i + 1;
  }
  // Rows that tie on every term keep the order a scan of the index gives
  // them, which follows the direction of the last term.
  const bool tieDescending = terms.back().descending;
  // forward keeps the text as written, trimmed only of trailing blanks and ';'; backward rebuilds
  // the clause from the text before ORDER BY.
  const std::string head(sql.substr(0, tokens[end - 1].end));
  BothWays ways;
  ways.forward = head + ", " + std::string(tieBreaker) + (tieDescending ? " DESC" : " ASC");
  ways.backward = std::string(sql.substr(0, tokens[orderAt].begin)) + "ORDER BY ";
  for (const Term& term : terms) ways.backward += term.expression + (term.descending ? " ASC, " : " DESC, ");
  ways.backward += std::string(tieBreaker) + (tieDescending ? " ASC" : " DESC");
  return ways;
}

}  // namespace jet

// Lexed in Jet mode so that #dates# and double-quoted strings come out as literals, then the whole
// token range is translated.
std::string translateJet(const std::string& jetSql) {
  const std::vector<jet::Token> tokens = jet::tokenize(jetSql, true);
  return jet::translateRange(jetSql, tokens, 0, tokens.size());
}

namespace {
// Lower-case, because it is looked up in the lower-cased copy of the connection text.
constexpr std::string_view PersistPart = ";persist security info=";
}  // namespace

// Example: "Provider=P;Data Source=C:\a;b\x.mdb;Persist Security Info=False" gives C:\a;b\x.mdb,
// keeping the ';' in the folder name because the value runs up to the last persist part.
std::string dataSourceOf(const std::string& connectionText) {
  const std::string key = "data source";
  std::string lower = connectionText;
  // tolower maps byte to byte, so offsets found in lower serve in connectionText too.
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t p = 0;
  while ((p = lower.find(key, p)) != std::string::npos) {
    // The key counts only at the start of a part, so a word that merely ends in "data source" is
    // passed over.
    const bool startsPart = p == 0 || lower[p - 1] == ';' || std::isspace(static_cast<unsigned char>(lower[p - 1]));
    size_t q = p + key.size();
    while (q < lower.size() && std::isspace(static_cast<unsigned char>(lower[q]))) ++q;
    if (startsPart && q < lower.size() && lower[q] == '=') {
      ++q;
      // The program's own texts end in ";Persist Security Info=False": the
      // path runs up to that, so a folder name may hold ";" and "=". Other
      // texts end the value at the next ";".
      size_t e = lower.rfind(PersistPart);
      if (e == std::string::npos || e < q) e = connectionText.find(';', q);
      if (e == std::string::npos) e = connectionText.size();
      std::string value = connectionText.substr(q, e - q);
      const size_t b = value.find_first_not_of(" \t");
      const size_t l = value.find_last_not_of(" \t");
      value = b == std::string::npos ? std::string() : value.substr(b, l - b + 1);
      // Matching quotes around the whole value are removed, after the blanks around it.
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      return value;
    }
    // Not a key followed by '=', so the search goes on after it.
    p += key.size();
  }
  // A bare file name serves as well (tests, tools).
  if (connectionText.find('=') == std::string::npos && connectionText.find(';') == std::string::npos) return connectionText;
  // Any other text without a data source part gives an empty path.
  return {};
}

}  // namespace ado
