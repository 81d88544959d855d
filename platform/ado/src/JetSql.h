#pragma once
// Lexing of SQL texts: enough to translate the Jet dialect outside string
// literals and to recognise a single-source SELECT, whose rows can then be
// written back.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ado::jet {

enum class TokenKind {
  Space,         // blanks and comments
  Word,          // bare name or keyword
  QuotedName,    // `name`, [name] or "name" (after translation only)
  String,        // 'text'
  JetString,     // "text": a string literal in Jet
  DateLiteral,   // #mm/dd/yyyy#
  Number,
  Parameter,     // ?, ?NNN, :name, @name, $name
  Punct,
};

struct Token {
  TokenKind kind;
  size_t begin;  // byte offsets into the text
  size_t end;
};

// Splits a text into tokens; an unterminated literal or name runs to the end.
std::vector<Token> tokenize(std::string_view sql, bool jet);

// Case-insensitive (ASCII) equality.
bool equalsNoCase(std::string_view a, std::string_view b);

// The name a Word or QuotedName token stands for, without its quotes.
std::string nameOf(std::string_view sql, const Token& t);

// SQL text quoting of a name for generated statements: "name".
std::string quoteName(std::string_view name);

// The parts of a SELECT over exactly one table or view (no join, grouping,
// DISTINCT, compound or aggregate), found in the already translated text.
struct SelectShape {
  bool simple = false;
  size_t fromPos = 0;          // offset of the FROM keyword
  size_t selectListBegin = 0;  // after SELECT
  std::string source;          // table or view name as written
  std::string qualifier;       // alias, or the source name
  size_t fromEnd = 0;          // end of "FROM source [alias]"
  int selectListParameters = 0;  // "?" marks before FROM
};

SelectShape analyseSelect(std::string_view sql);

// A statement giving the number of rows that one statement (already
// translated) returns, with the same parameter marks. A closing ORDER BY
// is left out when no LIMIT follows it, so the engine can count from an
// index instead of sorting.
std::string countQuery(std::string_view sql);

// Whether a statement (already translated) gives the same rows every time
// it runs on the same data: false when it asks for the time, chance or the
// connection's own state (random(), 'now', changes() and the like).
bool sameRowsOnSameData(std::string_view sql);

// A statement (already translated) that closes with ORDER BY, made to read
// both ways: forward is the statement with tieBreaker (a name of its result)
// as a last sort term, so that no two rows tie; backward gives the same rows
// in exactly the opposite order. Both are empty when the statement cannot be
// turned around: no closing ORDER BY, a LIMIT or OFFSET, NULLS FIRST or LAST,
// or a second statement after it.
struct BothWays {
  std::string forward;
  std::string backward;
};
BothWays bothWays(std::string_view sql, std::string_view tieBreaker);

}  // namespace ado::jet
