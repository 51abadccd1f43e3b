#pragma once
// The parser facility: small parsers over a character source with a user
// state, combined by sequence, ordered choice, backtracking and labels,
// with positioned, merged error messages.
//
// Writing a grammar. Parsers are values; combinators build bigger ones at
// compile time. Names of the facility:
//   succeed(v), failSilently<T>(), getState<S>(), modifyState(f),
//   putState(s), satisfy(pred), char_(c), string("abc"), noneOf("(),"),
//   oneOf(".."), digit(), eof(),
//   p >> q (then), p << q (left), bind(p, f), map(p, f), map2(p, q, f),
//   succeedIf(optional), updateState(p, f), p | q, choice(...),
//   try_(p), label(p, "text"), many(p), skipMany(p), many1(p),
//   foldMany(p, init, push), sepBy(p, sep), sepBy1(p, sep),
//   between(open, close, p).
//
//   using namespace parsing;
//   auto word = label(many1(satisfy([](char32_t c) { return c >= U'a' && c <= U'z'; })), "word");
//   auto words = sepBy(word, char_(U','));        // std::vector<std::vector<char32_t>>
//   auto whole = words << eof();
//   Result<...> r = run(whole, Unit{}, "input", std::string_view("ab,cd"));
//   if (r.isParseError()) std::cout << errorText(r.parseError());
//
// A parser runs on `State<S>&` and returns `Reply<T>` (success or failure,
// consumed or not, with its pending error, a `ReplyError`). New primitives
// derive from `ParserTag` and follow parsing/Primitives.h: they read with
// `st.peek()` and `st.advance(c)`, build errors from `InputPos` and `Msg`,
// and combine them with `mergeInto` and `settle`; `runAlone(p, text)`
// shows what one parser does by itself. User state: `S` is any
// copyable type; a choice or repetition copies it once when it saves a
// state, and copies it back only if an alternative changed it, so keep it
// cheap to copy (a handle). Labels given as string literals are used in
// place; other label texts are copied.
//
// Recursion: a grammar that refers to itself goes through
// `Recursive<T, S>` (type-erased, the only virtual call), which moves to a
// fresh stack segment when the stack runs low:
//   Recursive<Tree, S> tree;
//   tree.define(map(between(char_(U'('), char_(U')'), many(tree.ref())), makeTree));
// `Parser<T, S>` holds any parser behind one type.
//
// Sources and aborting. `run(p, user, name, Source&)`; in-memory text is
// `Source::fromUtf8(text)` (or the `run` overload taking a string_view).
// A source filled on demand takes a pull function, called whenever a
// parser needs a character beyond those read so far:
//   Source src([&](Source::Feed& feed) {
//     if (!decoder.more()) return feed.end();
//     if (decoder.bad()) return feed.fail(std::any(myError));  // aborts the run
//     feed.put(decoder.chunk());                                // u32string_view
//   });
//   auto r = run(grammar, initial, "<file x>", src);
//   if (r.isSourceFailure()) use(std::any_cast<MyError&>(r.sourceFailure().payload));
// A failure stops the run as soon as a parser asks for a character at or
// after the point where the source failed: no try_, choice or label can
// take it back. `Result` holds the value, or the ParseError, or the
// source's failure, or an internal error (`many` of a parser that
// succeeds without consuming).

#include "parsing/Choice.h"
#include "parsing/Core.h"
#include "parsing/Error.h"
#include "parsing/Label.h"
#include "parsing/Many.h"
#include "parsing/Primitives.h"
#include "parsing/Rule.h"
#include "parsing/Sequence.h"
#include "parsing/Source.h"
#include "parsing/Try.h"
